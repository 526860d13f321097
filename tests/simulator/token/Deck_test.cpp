// SPDX-License-Identifier: MIT
#include "simulator/token/Deck.h"

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <sys/stat.h>

#include "simulator/store/Files.h"
#include "tests/simulator/token/TokenLibrary.h"
#include "tests/support/SimDeck.h"

using orselsim::bytesOf;
using orseltest::Bytes;
using orseltest::CardOptions;
using orseltest::SimDeck;
using orseltest::TokenLibrary;
using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

namespace {

namespace fs = std::filesystem;

/// Number of lines in a text, the last one ended.
long linesIn(const std::string& text) {
    return std::count(text.begin(), text.end(), '\n');
}

} // namespace

/// A good card in slot order behind a directory that is damaged in one way or another.
class ADamagedCard : public testing::Test {
protected:
    ADamagedCard() {
        damaged = deck.add("ecard-g2", CardOptions().directory("1-damaged"));
        deck.add("empty", CardOptions().directory("2-good"));
    }

    std::string file(const std::string& name) const { return deck.path() + "/" + damaged + "/" + name; }

    void write(const std::string& name, const std::string& content) {
        orselsim::replaceFile(file(name), bytesOf(content));
    }

    /// The library lists the good card alone and says one line about the other.
    void expectSkipped(const std::string& reason) {
        testing::internal::CaptureStderr();
        const TokenLibrary library;
        const auto slots = library.slots();
        library.slots();
        const std::string complaint = testing::internal::GetCapturedStderr();
        EXPECT_THAT(slots, ElementsAre(1)) << reason;
        EXPECT_THAT(complaint, AllOf(StartsWith("OrselP11: card 1-damaged is skipped: "), HasSubstr(reason)));
        EXPECT_EQ(1, linesIn(complaint)) << complaint;
    }

    SimDeck deck;
    std::string damaged;
};

TEST_F(ADamagedCard, WithHalfARecordIsSkipped) {
    deck.damage(damaged);
    expectSkipped("parse error");
}

TEST_F(ADamagedCard, WithoutARecordIsSkipped) {
    fs::remove(file("card.json"));
    expectSkipped("No such file");
}

TEST_F(ADamagedCard, WithoutACertificateFileIsSkipped) {
    fs::remove(file("signature-cert.der"));
    expectSkipped("signature-cert.der: No such file");
}

TEST_F(ADamagedCard, WithAKeyThatIsNoneIsSkipped) {
    write("signature-key.pem", "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");
    expectSkipped("signature-key.pem holds no key");
}

TEST_F(ADamagedCard, WithAKeyUnderAPassPhraseIsSkippedWithoutAsking) {
    write("signature-key.pem",
          "-----BEGIN ENCRYPTED PRIVATE KEY-----\nMIGjMF8=\n-----END ENCRYPTED PRIVATE KEY-----\n");
    expectSkipped("signature-key.pem holds no key");
}

TEST_F(ADamagedCard, WithTextThatIsNotUtf8IsSkipped) {
    write("card.json", "{\"label\": \"\xFF\xFE\"}");
    expectSkipped("card.json");
}

TEST_F(ADamagedCard, WithALineBreakInItsComplaintStaysOnOneLine) {
    write("card.json",
          R"({"label":"a","manufacturer":"b","model":"c","serial":"d","objects":[{"kind":"new\nline"}]})");
    expectSkipped("'new line' is no kind of object");
}

TEST_F(ADamagedCard, WithAHugeFileIsSkipped) {
    fs::resize_file(file("data-RFU1.bin"), orselsim::largestFile + 1);
    expectSkipped("data-RFU1.bin: larger than 1048576 bytes");
}

TEST_F(ADamagedCard, WithDeeplyNestedJsonIsSkipped) {
    write("card.json", std::string(500000, '['));
    expectSkipped("parse error");
}

TEST_F(ADamagedCard, WithALinkInACircleIsSkipped) {
    fs::remove(file("card.json"));
    fs::create_symlink("card.json", file("card.json"));
    expectSkipped("Too many levels of symbolic links");
}

TEST_F(ADamagedCard, WithAPipeForAFileIsSkippedWithoutWaiting) {
    fs::remove(file("data-RFU1.bin"));
    ASSERT_EQ(0, mkfifo(file("data-RFU1.bin").c_str(), 0600));
    expectSkipped("data-RFU1.bin: not a regular file");
}

TEST_F(ADamagedCard, WithADirectoryForAFileIsSkipped) {
    fs::remove(file("data-RFU1.bin"));
    fs::create_directory(file("data-RFU1.bin"));
    expectSkipped("data-RFU1.bin");
}

TEST_F(ADamagedCard, IsListedOnceItIsRepaired) {
    fs::rename(file("signature-cert.der"), deck.folder() + "/away");
    testing::internal::CaptureStderr();
    const TokenLibrary library;
    EXPECT_THAT(library.slots(), ElementsAre(1));
    fs::rename(deck.folder() + "/away", file("signature-cert.der"));
    EXPECT_THAT(library.slots(), ElementsAre(2, 1));
    testing::internal::GetCapturedStderr();
}

TEST(ACardThatIsDamagedInUse, CountsAsTakenOut) {
    SimDeck deck;
    const std::string card = deck.add("ecard-g2");
    const TokenLibrary library;
    const CK_SESSION_HANDLE session = library.openFirst();
    deck.damage(card);
    testing::internal::CaptureStderr();
    EXPECT_EQ(orseltest::Rv(CKR_DEVICE_REMOVED), library->C_FindObjectsInit(session, nullptr, 0));
    EXPECT_THAT(library.slots(), testing::IsEmpty());
    EXPECT_EQ(1, linesIn(testing::internal::GetCapturedStderr()));
}

TEST(ADeckDirectory, MayHoldOtherThings) {
    SimDeck deck;
    deck.add("empty", CardOptions().directory("1"));
    std::ofstream(deck.path() + "/notes.txt") << "not a card";
    fs::create_directory(deck.path() + "/.hidden");
    fs::create_symlink("nowhere", deck.path() + "/dangling");
    fs::create_symlink("circle", deck.path() + "/circle");
    testing::internal::CaptureStderr();
    EXPECT_THAT(TokenLibrary().slots(), ElementsAre(1));
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
}

TEST(ADeckDirectory, ThatIsAFileHasNoCards) {
    SimDeck deck;
    std::ofstream(deck.folder() + "/file") << "not a deck";
    setenv("ORSELSIM_DECK", (deck.folder() + "/file").c_str(), 1);
    EXPECT_THAT(TokenLibrary().slots(), testing::IsEmpty());
}

TEST(ACardsFile, ThatIsChangedByHandIsReadAnew) {
    SimDeck deck;
    const std::string card = deck.add("ecard-g2");
    const TokenLibrary library;
    const CK_SESSION_HANDLE session = library.openFirst();
    const CK_OBJECT_HANDLE object = library.findOne(session, CKO_DATA, "RFU1");
    std::ofstream(deck.path() + "/" + card + "/data-RFU1.bin") << "by hand";
    EXPECT_EQ("by hand", orselsim::textOf(library.attribute(session, object, CKA_VALUE)));
}
