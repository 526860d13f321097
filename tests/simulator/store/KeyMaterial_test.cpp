// SPDX-License-Identifier: MIT
#include "simulator/store/KeyMaterial.h"

#include <gmock/gmock.h>
#include <openssl/pem.h>

using orselsim::bytesOf;
using orselsim::KeyForm;
using orselsim::KeyPtr;
using orselsim::makeKey;
using orselsim::PublicParts;
using orselsim::publicParts;
using orselsim::readKey;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

TEST(ANewKey, HasTheFormThatWasAskedFor) {
    struct Case {
        KeyForm form;
        int bits;
        std::size_t modulusSize;
        std::size_t pointSize;
        const char* curve;
    };
    const Case cases[] = {
        {KeyForm::Rsa1536, 1536, 192, 0, ""},
        {KeyForm::Rsa2048, 2048, 256, 0, ""},
        {KeyForm::P192, 192, 0, 49, "06082A8648CE3D030101"},
        {KeyForm::P256, 256, 0, 65, "06082A8648CE3D030107"},
    };
    for (const Case& c : cases) {
        const KeyPtr key = makeKey(c.form);
        const PublicParts parts = publicParts(key.get());
        EXPECT_EQ(c.bits, parts.bits);
        EXPECT_EQ(c.modulusSize > 0, parts.isRsa);
        EXPECT_THAT(parts.modulus, SizeIs(c.modulusSize));
        EXPECT_THAT(parts.ecPoint, SizeIs(c.pointSize));
        EXPECT_EQ(c.curve, orselsim::toHex(parts.ecParams));
        if (parts.isRsa) {
            EXPECT_THAT(parts.exponent, ElementsAre(1, 0, 1));
        }
    }
}

TEST(AKeyInAFile, IsReadBackWithTheSameNumbers) {
    const KeyPtr key = makeKey(KeyForm::P192);
    const KeyPtr again = readKey(orselsim::printPrivateKey(key.get()));
    ASSERT_TRUE(again);
    EXPECT_EQ(publicParts(key.get()).ecPoint, publicParts(again.get()).ecPoint);
}

TEST(AKeyInAFile, MayBePublic) {
    const KeyPtr key = makeKey(KeyForm::P192);
    const orselsim::BioPtr out(BIO_new(BIO_s_mem()));
    ASSERT_EQ(1, PEM_write_bio_PUBKEY(out.get(), key.get()));
    char* text = nullptr;
    const long size = BIO_get_mem_data(out.get(), &text);
    const KeyPtr again = readKey(orselsim::Bytes(text, text + size));
    ASSERT_TRUE(again);
    EXPECT_EQ(publicParts(key.get()).ecPoint, publicParts(again.get()).ecPoint);
}

TEST(AKeyInAFile, ThatIsNoneGivesNone) {
    for (const char* text : {"", "no key", "-----BEGIN PRIVATE KEY-----\n"})
        EXPECT_FALSE(readKey(bytesOf(text))) << text;
}
