// SPDX-License-Identifier: MIT
#include "simulator/token/Deck.h"

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <sys/stat.h>

#include "simulator/store/Files.h"
#include "tests/simulator/token/TokenLibrary.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/SimDeck.h"

using orselsim::BytesOf;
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
long LinesIn(const std::string& text) {
    return std::count(text.begin(), text.end(), '\n');
}

} // namespace

/// A good card in slot order behind a directory that is damaged in one way or another.
class ADamagedCard : public testing::Test {
protected:
    ADamagedCard() {
        m_Damaged = m_Deck.Add("ecard-g2", CardOptions().Directory("1-damaged"));
        m_Deck.Add("empty", CardOptions().Directory("2-good"));
    }

    std::string File(const std::string& name) const {
        return m_Deck.GetPath() + "/" + m_Damaged + "/" + name;
    }

    void Write(const std::string& name, const std::string& content) {
        orselsim::ReplaceFile(File(name), BytesOf(content));
    }

    /// The library lists the good card alone and says one line about the other.
    void ExpectSkipped(const std::string& reason) {
        testing::internal::CaptureStderr();
        const TokenLibrary library;
        const auto slots = library.Slots();
        library.Slots();
        const std::string complaint = testing::internal::GetCapturedStderr();
        EXPECT_THAT(slots, ElementsAre(1)) << reason;
        EXPECT_THAT(complaint, AllOf(StartsWith("OrselP11: card 1-damaged is skipped: "), HasSubstr(reason)));
        EXPECT_EQ(1, LinesIn(complaint)) << complaint;
    }

    SimDeck m_Deck;
    std::string m_Damaged;
};

TEST_F(ADamagedCard, WithHalfARecordIsSkipped) {
    m_Deck.Damage(m_Damaged);
    ExpectSkipped("parse error");
}

TEST_F(ADamagedCard, WithoutARecordIsSkipped) {
    fs::remove(File("card.json"));
    ExpectSkipped("No such file");
}

TEST_F(ADamagedCard, WithoutACertificateFileIsSkipped) {
    fs::remove(File("signature-cert.der"));
    ExpectSkipped("signature-cert.der: No such file");
}

TEST_F(ADamagedCard, WithAKeyThatIsNoneIsSkipped) {
    Write("signature-key.pem", "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");
    ExpectSkipped("signature-key.pem holds no key");
}

TEST_F(ADamagedCard, WithAKeyUnderAPassPhraseIsSkippedWithoutAsking) {
    Write("signature-key.pem",
          "-----BEGIN ENCRYPTED PRIVATE KEY-----\nMIGjMF8=\n-----END ENCRYPTED PRIVATE KEY-----\n");
    ExpectSkipped("signature-key.pem holds no key");
}

TEST_F(ADamagedCard, WithTextThatIsNotUtf8IsSkipped) {
    Write("card.json", "{\"label\": \"\xFF\xFE\"}");
    ExpectSkipped("card.json");
}

TEST_F(ADamagedCard, WithALineBreakInItsComplaintStaysOnOneLine) {
    Write("card.json",
          R"({"label":"a","manufacturer":"b","model":"c","serial":"d","objects":[{"kind":"new\nline"}]})");
    ExpectSkipped("'new line' is no kind of object");
}

TEST_F(ADamagedCard, WithAHugeFileIsSkipped) {
    fs::resize_file(File("data-RFU1.bin"), orselsim::LARGEST_FILE + 1);
    ExpectSkipped("data-RFU1.bin: larger than 1048576 bytes");
}

TEST_F(ADamagedCard, WithDeeplyNestedJsonIsSkipped) {
    Write("card.json", std::string(500000, '['));
    ExpectSkipped("parse error");
}

TEST_F(ADamagedCard, WithALinkInACircleIsSkipped) {
    fs::remove(File("card.json"));
    fs::create_symlink("card.json", File("card.json"));
    ExpectSkipped("Too many levels of symbolic links");
}

TEST_F(ADamagedCard, WithAPipeForAFileIsSkippedWithoutWaiting) {
    fs::remove(File("data-RFU1.bin"));
    ASSERT_EQ(0, mkfifo(File("data-RFU1.bin").c_str(), 0600));
    ExpectSkipped("data-RFU1.bin: not a regular file");
}

TEST_F(ADamagedCard, WithADirectoryForAFileIsSkipped) {
    fs::remove(File("data-RFU1.bin"));
    fs::create_directory(File("data-RFU1.bin"));
    ExpectSkipped("data-RFU1.bin");
}

TEST_F(ADamagedCard, IsListedOnceItIsRepaired) {
    fs::rename(File("signature-cert.der"), m_Deck.Folder() + "/away");
    testing::internal::CaptureStderr();
    const TokenLibrary library;
    EXPECT_THAT(library.Slots(), ElementsAre(1));
    fs::rename(m_Deck.Folder() + "/away", File("signature-cert.der"));
    EXPECT_THAT(library.Slots(), ElementsAre(2, 1));
    testing::internal::GetCapturedStderr();
}

TEST(ACardThatIsDamagedInUse, CountsAsTakenOut) {
    SimDeck deck;
    const std::string card = deck.Add("ecard-g2");
    const TokenLibrary library;
    const CK_SESSION_HANDLE session = library.OpenFirst();
    deck.Damage(card);
    testing::internal::CaptureStderr();
    EXPECT_EQ(orseltest::Rv(CKR_DEVICE_REMOVED), library->C_FindObjectsInit(session, nullptr, 0));
    EXPECT_THAT(library.Slots(), testing::IsEmpty());
    EXPECT_EQ(1, LinesIn(testing::internal::GetCapturedStderr()));
}

TEST(ADeckDirectory, MayHoldOtherThings) {
    SimDeck deck;
    deck.Add("empty", CardOptions().Directory("1"));
    std::ofstream(deck.GetPath() + "/notes.txt") << "not a card";
    fs::create_directory(deck.GetPath() + "/.hidden");
    fs::create_symlink("nowhere", deck.GetPath() + "/dangling");
    fs::create_symlink("circle", deck.GetPath() + "/circle");
    testing::internal::CaptureStderr();
    EXPECT_THAT(TokenLibrary().Slots(), ElementsAre(1));
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
}

TEST(ADeckDirectory, ThatIsAFileHasNoCards) {
    SimDeck deck;
    std::ofstream(deck.Folder() + "/file") << "not a deck";
    const ScopedVariable path("ORSELSIM_DECK", deck.Folder() + "/file");
    EXPECT_THAT(TokenLibrary().Slots(), testing::IsEmpty());
}

TEST(ACardsFile, ThatIsChangedByHandIsReadAnew) {
    SimDeck deck;
    const std::string card = deck.Add("ecard-g2");
    const TokenLibrary library;
    const CK_SESSION_HANDLE session = library.OpenFirst();
    const CK_OBJECT_HANDLE object = library.FindOne(session, CKO_DATA, "RFU1");
    std::ofstream(deck.GetPath() + "/" + card + "/data-RFU1.bin") << "by hand";
    EXPECT_EQ("by hand", orselsim::TextOf(library.Attribute(session, object, CKA_VALUE)));
}
