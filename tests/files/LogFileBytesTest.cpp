// The one reader of saved logs: the bytes as the file holds them, in a string of the file's size.
#include "platform/LogFileBytes.h"

#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace pelmar41 {
namespace {

// Whatever a log's size (empty, under and over the reader's 64 KiB pieces, several MB), the string
// holds exactly its bytes and takes no room beyond them: a log is never held at twice its size.
TEST(LogFileBytesTest, ReadsTheBytesIntoAStringOfTheFilesSize) {
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{100}, std::size_t{65536}, std::size_t{3 << 20}}) {
        SCOPED_TRACE(size);
        std::string bytes(size, 'x');
        for (std::size_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<char>(i * 131 % 251);
        }
        const std::string path = folder.filePath(QString::number(size)).toStdString();
        std::ofstream(path, std::ios::binary) << bytes;
        const LogFileBytes read = ReadLogFileBytes(path);
        ASSERT_TRUE(read.ok()) << read.error;
        EXPECT_TRUE(read.bytes == bytes);
        EXPECT_LE(read.bytes.capacity(), std::max<std::size_t>(size, 15));
    }
}

// Read in pieces, the file is the pieces joined, none larger than 1 MiB; the same checks refuse
// what is no log.
TEST(LogFileBytesTest, PiecesJoinToTheFile) {
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    std::string bytes((5 << 20) / 2, 'x');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 131 % 251);
    }
    const std::string path = folder.filePath("log.txt").toStdString();
    std::ofstream(path, std::ios::binary) << bytes;
    std::string joined;
    std::size_t largest = 0;
    EXPECT_EQ(ReadLogFilePieces(path,
                                [&](std::string_view piece) {
                                    joined.append(piece);
                                    largest = std::max(largest, piece.size());
                                }),
              "");
    EXPECT_TRUE(joined == bytes);
    EXPECT_LE(largest, std::size_t{1} << 20);
    EXPECT_EQ(ReadLogFilePieces(folder.path().toStdString(), [](std::string_view) {}),
              "a folder, not a log file");
}

TEST(LogFileBytesTest, AFolderOrAMissingFileIsAnError) {
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    EXPECT_EQ(ReadLogFileBytes(folder.path().toStdString()).error, "a folder, not a log file");
    EXPECT_FALSE(ReadLogFileBytes(folder.filePath("missing").toStdString()).ok());
}

} // namespace
} // namespace pelmar41
