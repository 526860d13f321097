// SPDX-License-Identifier: MIT
#include "simulator/store/KeyMaterial.h"

#include <gmock/gmock.h>
#include <openssl/pem.h>

using orselsim::BytesOf;
using orselsim::KeyForm;
using orselsim::KeyPtr;
using orselsim::MakeKey;
using orselsim::PublicParts;
using orselsim::PublicPartsOf;
using orselsim::ReadKey;
using testing::ElementsAre;
using testing::SizeIs;

TEST(ANewKey, HasTheFormThatWasAskedFor) {
    struct Case {
        KeyForm m_Form;
        int m_Bits;
        std::size_t m_ModulusSize;
        std::size_t m_PointSize;
        const char* m_Curve;
    };
    const Case cases[] = {
        {KeyForm::RSA1536, 1536, 192, 0, ""},
        {KeyForm::RSA2048, 2048, 256, 0, ""},
        {KeyForm::P192, 192, 0, 49, "06082A8648CE3D030101"},
        {KeyForm::P256, 256, 0, 65, "06082A8648CE3D030107"},
    };
    for (const Case& c : cases) {
        const KeyPtr key = MakeKey(c.m_Form);
        const PublicParts parts = PublicPartsOf(key.get());
        EXPECT_EQ(c.m_Bits, parts.m_Bits);
        EXPECT_EQ(c.m_ModulusSize > 0, parts.m_IsRsa);
        EXPECT_THAT(parts.m_Modulus, SizeIs(c.m_ModulusSize));
        EXPECT_THAT(parts.m_EcPoint, SizeIs(c.m_PointSize));
        EXPECT_EQ(c.m_Curve, orselsim::ToHex(parts.m_EcParams));
        if (parts.m_IsRsa) {
            EXPECT_THAT(parts.m_Exponent, ElementsAre(1, 0, 1));
        }
    }
}

TEST(AKeyInAFile, IsReadBackWithTheSameNumbers) {
    const KeyPtr key = MakeKey(KeyForm::P192);
    const KeyPtr again = ReadKey(orselsim::PrintPrivateKey(key.get()));
    ASSERT_TRUE(again);
    EXPECT_EQ(PublicPartsOf(key.get()).m_EcPoint, PublicPartsOf(again.get()).m_EcPoint);
}

TEST(AKeyInAFile, MayBePublic) {
    const KeyPtr key = MakeKey(KeyForm::P192);
    const orselsim::BioPtr out(BIO_new(BIO_s_mem()));
    ASSERT_EQ(1, PEM_write_bio_PUBKEY(out.get(), key.get()));
    char* text = nullptr;
    const long size = BIO_get_mem_data(out.get(), &text);
    const KeyPtr again = ReadKey(orselsim::Bytes(text, text + size));
    ASSERT_TRUE(again);
    EXPECT_EQ(PublicPartsOf(key.get()).m_EcPoint, PublicPartsOf(again.get()).m_EcPoint);
}

TEST(AKeyInAFile, ThatIsNoneGivesNone) {
    for (const char* text : {"", "no key", "-----BEGIN PRIVATE KEY-----\n"}) {
        EXPECT_FALSE(ReadKey(BytesOf(text))) << text;
    }
}
