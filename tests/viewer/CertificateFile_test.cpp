// SPDX-License-Identifier: MIT
#include "viewer/CertificateFile.h"

#include <csignal>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "tests/support/CertificateBuilder.h"
#include "tests/support/TempDir.h"
#include "viewer/VisibleText.h"

namespace fs = std::filesystem;
using Velmor::slCertificate;
using viewer::FileForm;

namespace {

std::string DerText() {
    const auto der = CertificateBuilder().Der();
    return std::string(der.begin(), der.end());
}

/// The sentence that loading this file ends with; empty when there is a certificate.
std::string FailureOf(const std::string& path) {
    slCertificate certificate;
    const std::string failure = viewer::ToUtf8(viewer::LoadCertificate(path, certificate));
    EXPECT_EQ(failure.empty(), certificate.GetX509() != nullptr);
    return failure;
}

/// "The file, and then this."
std::string About(const std::string& path, const std::string& rest) {
    return "Die Datei „" + path + "“ " + rest;
}

} // namespace

TEST(LoadCertificate, ReadsPemDerAndBareBase64) {
    const TempDir dir;
    const CertificateBuilder builder;
    const std::string pem = builder.Pem();
    EXPECT_EQ("", FailureOf(dir.File("a.pem", pem)));
    EXPECT_EQ("", FailureOf(dir.File("b.pem", "Bag Attributes\n" + pem + "and more")));
    EXPECT_EQ("", FailureOf(dir.File("c.der", DerText())));
    const std::size_t begin = pem.find('\n') + 1;
    EXPECT_EQ("", FailureOf(dir.File("d.b64", pem.substr(begin, pem.find("-----END") - begin))));
}

TEST(LoadCertificate, TellsOfAMissingFile) {
    const TempDir dir;
    EXPECT_EQ(About(dir.Path("none"), "gibt es nicht."), FailureOf(dir.Path("none")));
    EXPECT_EQ("Die Datei „“ gibt es nicht.", FailureOf(""));
}

TEST(LoadCertificate, TellsOfAFileThatMayNotBeRead) {
    const TempDir dir;
    fs::permissions(dir.Path(), fs::perms::all);
    const std::string path = dir.File("secret", CertificateBuilder().Pem());
    fs::permissions(path, fs::perms::none);
    const Unprivileged nobody;
    EXPECT_EQ(About(path, "ist nicht lesbar: Permission denied"), FailureOf(path));
}

TEST(LoadCertificate, TellsOfWhatIsNoFile) {
    const TempDir dir;
    ASSERT_EQ(0, mkfifo(dir.Path("pipe").c_str(), 0600)); // nobody will ever write to it
    for (const std::string& path : {dir.Path(), dir.Path("pipe"), std::string("/dev/zero")}) {
        EXPECT_EQ("„" + path + "“ ist keine gewöhnliche Datei.", FailureOf(path));
    }
}

TEST(LoadCertificate, TellsOfAFileThatEndsInAnError) {
    EXPECT_EQ(About("/proc/self/mem", "ist nicht lesbar: Input/output error"), FailureOf("/proc/self/mem"));
}

TEST(LoadCertificate, TellsOfAnEmptyFile) {
    const TempDir dir;
    const std::string path = dir.File("empty", "");
    EXPECT_EQ(About(path, "ist leer."), FailureOf(path));
}

TEST(LoadCertificate, TellsOfAHugeFileWithoutReadingItAll) {
    const TempDir dir;
    const std::string path = dir.File("huge", "x");
    fs::resize_file(path, 1ULL << 40); // a hole
    EXPECT_EQ(About(path, "ist zu groß für ein Zertifikat."), FailureOf(path));
}

TEST(LoadCertificate, TellsOfATruncatedOrForeignFile) {
    const TempDir dir;
    const std::string der = DerText();
    const std::string pem = CertificateBuilder().Pem();
    const std::string rest = "enthält kein Zertifikat, oder nicht das ganze.";
    for (const std::string& content :
         {der.substr(0, der.size() - 1), der.substr(0, 4), pem.substr(0, pem.size() / 2),
          std::string("Hallo"), std::string("\0", 1), std::string("0"),
          std::string("\x30\x84\xff\xff\xff\xff", 6),
          std::string("-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n"),
          std::string(
              "-----BEGIN CERTIFICATE-----\nProc-Type: 4,ENCRYPTED\nDEK-Info: DES-EDE3-CBC,AAAAAAAAAAAAAAAA\n"
              "\nAAAA\n-----END CERTIFICATE-----\n")}) {
        const std::string path = dir.File("file", content);
        EXPECT_EQ(About(path, rest), FailureOf(path)) << content.size();
    }
}

TEST(LoadCertificate, IsNeverCrashedByAChangedByte) {
    const TempDir dir;
    const std::string der = DerText();
    for (std::size_t i = 0; i < der.size(); i += 3) {
        std::string changed = der;
        changed[i] = static_cast<char>(changed[i] ^ 0x5a);
        slCertificate certificate;
        viewer::LoadCertificate(dir.File("file", changed), certificate);
    }
}

TEST(LoadCertificate, MakesThePathVisible) {
    EXPECT_EQ("Die Datei „/none/<U+202E>gpj<0xFF>“ gibt es nicht.", FailureOf("/none/\u202egpj\xff"));
}

TEST(SaveCertificate, WritesPemOrDer) {
    const TempDir dir;
    const slCertificate certificate = CertificateBuilder().Wrapped();
    EXPECT_EQ("", viewer::SaveCertificate(dir.Path("a"), FileForm::PEM, certificate));
    EXPECT_EQ("", viewer::SaveCertificate(dir.Path("b"), FileForm::DER, certificate));
    EXPECT_EQ(certificate.ToPem(), ContentOf(dir.Path("a")));
    const auto der = certificate.ToBin();
    EXPECT_EQ(std::string(der.begin(), der.end()), ContentOf(dir.Path("b")));
    EXPECT_EQ(2, std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()));
}

TEST(SaveCertificate, MakesAFileThatTheUmaskAllows) {
    const TempDir dir;
    const mode_t before = umask(027);
    viewer::SaveCertificate(dir.Path("a"), FileForm::PEM, CertificateBuilder().Wrapped());
    umask(before);
    EXPECT_EQ(static_cast<fs::perms>(0640), fs::status(dir.Path("a")).permissions());
}

TEST(SaveCertificate, TellsWhyItFailsAndKeepsTheOldFile) {
    const TempDir dir;
    const slCertificate certificate = CertificateBuilder().Wrapped();
    EXPECT_EQ(About(dir.Path("no/a"), "kann nicht geschrieben werden: No such file or directory"),
              viewer::ToUtf8(viewer::SaveCertificate(dir.Path("no/a"), FileForm::PEM, certificate)));
    fs::create_directory(dir.Path("folder"));
    EXPECT_EQ(About(dir.Path("folder"), "kann nicht geschrieben werden: Is a directory"),
              viewer::ToUtf8(viewer::SaveCertificate(dir.Path("folder"), FileForm::PEM, certificate)));

    const std::string old = dir.File("old", "mine");
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    const rlimit full{100, before.rlim_max};
    setrlimit(RLIMIT_FSIZE, &full);
    EXPECT_EQ(About(old, "kann nicht geschrieben werden: File too large"),
              viewer::ToUtf8(viewer::SaveCertificate(old, FileForm::PEM, certificate)));
    setrlimit(RLIMIT_FSIZE, &before);
    EXPECT_EQ("mine", ContentOf(old));
    EXPECT_EQ(2, std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator())); // and no rest
}

TEST(SaveCertificate, TellsOfAFolderThatMayNotBeWrittenTo) {
    const TempDir dir;
    dir.MakeReadOnly();
    const Unprivileged nobody;
    EXPECT_EQ(About(dir.Path("a"), "kann nicht geschrieben werden: Permission denied"),
              viewer::ToUtf8(
                  viewer::SaveCertificate(dir.Path("a"), FileForm::PEM, CertificateBuilder().Wrapped())));
}

TEST(FormOf, IsWhatTheEndingSaysElseWhatWasChosen) {
    EXPECT_EQ(FileForm::PEM, viewer::FormOf("/a/b.PEM", FileForm::DER));
    EXPECT_EQ(FileForm::DER, viewer::FormOf("b.der", FileForm::PEM));
    for (const FileForm chosen : {FileForm::PEM, FileForm::DER}) {
        EXPECT_EQ(chosen, viewer::FormOf("b.cer", chosen));
        EXPECT_EQ(chosen, viewer::FormOf("", chosen));
        EXPECT_EQ(chosen, viewer::FormOf(".der", chosen));
    }
}
