/*
 * Checks how SMC key names fold into 32-bit codes, how a request's input record is laid out, and
 * how readValue turns a key's bytes into a number according to the key's type, all against a
 * FakeSMC. Each readValue makes two calls: a key-info request with size zero, then a read that
 * carries the size the info reported. The fake records every call, so the tests can inspect the
 * selector, the command byte at offset 42 and the size at offset 28. A failure at either step, a
 * short value or an unused type gives no value.
 */
#include "platform/SMCKeys.h"
#include "platform/fake/FakeSMC.h"

#include <cstring>
#include <gtest/gtest.h>
#include <QtEndian>

using platform::FakeSMC;
namespace smc = platform::smc;

namespace {

// Each int is cut to one byte by the char conversion.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// The float's bits go out little-endian whatever the host order is.
QByteArray floatLE(float value) {
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray out(4, 0);
    qToLittleEndian(bits, out.data());
    return out;
}

} // namespace

TEST(SMCKeys, FourCharacterCodesFoldTheFirstByteHighest) {
    // 'F' lands in the top byte and 'm' in the lowest; characters past the fourth are ignored.
    EXPECT_EQ(smc::fourCharCode("FNum"), 0x464E756Du);
    EXPECT_EQ(smc::fourCharCode("flt "), 0x666C7420u);
    EXPECT_EQ(smc::fourCharCode("F0Acextra"), smc::fourCharCode("F0Ac"));
}

TEST(SMCKeys, InputRecordLayout) {
    const auto r = smc::inputRecord("F0Ac", smc::kReadKey, 2);
    EXPECT_EQ(qFromLittleEndian<quint32>(r.data()), smc::fourCharCode("F0Ac"));
    EXPECT_EQ(qFromLittleEndian<quint32>(r.data() + 28), 2u);
    EXPECT_EQ(r[42], 5);
    int nonZero = 0;
    for (quint8 b : r)
        nonZero += b != 0;
    // The key's four bytes are all non-zero, the size 2 is one byte and the command is one byte,
    // so any other non-zero byte fails the count.
    EXPECT_EQ(nonZero, 4 + 1 + 1); // the key, the size and the command; nothing else
}

TEST(SMCKeys, ValuesDecodeByTheirType) {
    struct Case {
        const char* type;
        QByteArray value;
        std::optional<double> expected;
    } cases[] = {
        {"fpe2", bytes({0x1F, 0x40}), 2000.0},
        {"ui16", bytes({0x1F, 0x40}), 8000.0},
        {"flt ", floatLE(1200.0f), 1200.0},
        {"ui8 ", bytes({0x03}), 3.0},
        {"ui8 ", bytes({0xFF, 0x01}), 255.0},
        {"fpe2", bytes({0x1F}), std::nullopt}, // too few bytes
        {"flt ", bytes({0, 0, 0}), std::nullopt},
        {"sp78", bytes({0x1F, 0x40}), std::nullopt}, // a type fans do not use
    };
    for (const auto& c : cases) {
        FakeSMC fake;
        fake.setKey("KEY0", {c.type, c.value});
        EXPECT_EQ(smc::readValue(fake, "KEY0"), c.expected) << c.type;
        // Both calls happen even when decoding fails afterwards.
        ASSERT_EQ(fake.calls().size(), 2u);
        EXPECT_EQ(fake.calls()[0].selector, smc::kStructMethod);
        EXPECT_EQ(fake.calls()[0].input[42], smc::kReadKeyInfo);
        EXPECT_EQ(qFromLittleEndian<quint32>(fake.calls()[0].input.data() + 28), 0u);
        EXPECT_EQ(fake.calls()[1].input[42], smc::kReadKey);
        EXPECT_EQ(qFromLittleEndian<quint32>(fake.calls()[1].input.data() + 28),
                  quint32(c.value.size()));
    }
}

TEST(SMCKeys, RefusedKeysGiveNothing) {
    FakeSMC fake;
    // A size the record cannot carry is refused before the value is asked for.
    fake.setKey("BIG0", {"ui16", bytes({1, 2}), 40});
    EXPECT_FALSE(smc::readValue(fake, "BIG0"));
    EXPECT_EQ(fake.calls().size(), 1u);

    fake.clearCalls();
    fake.setKey("NUL0", {"ui16", bytes({1, 2}), 0});
    EXPECT_FALSE(smc::readValue(fake, "NUL0"));
    EXPECT_EQ(fake.calls().size(), 1u);

    EXPECT_FALSE(smc::readValue(fake, "NONE")); // unknown key: a non-zero result byte

    fake.setKey("BAD0", {"ui16", bytes({1, 2}), -1, 0x85});
    EXPECT_FALSE(smc::readValue(fake, "BAD0")); // the value read itself fails

    fake.setKey("GOOD", {"ui16", bytes({1, 2})});
    // The bytes 1, 2 read big-endian give 0x0102, which is 258.
    EXPECT_EQ(smc::readValue(fake, "GOOD"), 258.0);
    fake.setBroken(true);
    EXPECT_FALSE(smc::readValue(fake, "GOOD"));
}
