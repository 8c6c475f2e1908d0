#include "upload/DeviceCharTable.h"

#include <gtest/gtest.h>

namespace pelmar41 {
namespace {

TEST(ByteTranslation, ShowsEveryKindOfByteAsTheDeviceMeansIt) {
    struct Case {
        std::uint8_t byte;
        std::string_view shown;
    };
    const Case cases[] = {
        {0x00, "0"}, {0x01, "0"}, {0x09, "0"}, {0x0A, "\n"}, {0x0B, "0"}, {0x0D, "\r"}, {0x1F, "0"},
        {0x20, " "}, {0x21, " "}, {0x22, "!"}, {0x23, "*"},  {0x24, "#"}, {0x25, "$"},  {0x26, "%"},
        {0x27, "&"}, {0x28, "'"}, {0x29, "("}, {0x2A, ")*"}, {0x2B, "+"}, {0x2E, "."},  {0x30, "0"},
        {0x39, "9"}, {0x41, "A"}, {0x5A, "Z"}, {0x5B, "["},  {0x5C, "/"}, {0x5D, "]"},  {0x61, "a"},
        {0x7E, "~"}, {0x7F, ""},  {0x80, ""},  {0xB6, ""},   {0xB7, ""},  {0xFF, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TranslateByte(c.byte), c.shown) << "byte 0x" << std::hex << int{c.byte};
    }
}

TEST(ByteTranslation, DeviceCharTableHoldsOneEntryPerByteFrom0x21To0xB6) {
    ASSERT_EQ(DeviceCharTable.size(), 150U);
    for (unsigned byte = 0x21; byte <= 0xB6; ++byte) {
        EXPECT_EQ(DeviceCharTable[byte - 0x21], TranslateByte(static_cast<std::uint8_t>(byte)));
    }
    EXPECT_EQ(DeviceCharTable[93], "~");
    EXPECT_EQ(DeviceCharTable[94], "");
}

TEST(ByteTranslation, AppendTranslatedJoinsTheBytesInOrder) {
    const std::uint8_t bytes[] = {'Z', 0x00, 0x2A, 'b', 0x80, 0x5C, '\r', '\n', 0x21, 'x'};
    std::string out = "log:";
    AppendTranslated(bytes, out);
    EXPECT_EQ(out, "log:Z0)*b/\r\n x");
}

} // namespace
} // namespace pelmar41
