// A text that grows at its end, kept in chunks of a fixed capacity: appending never moves or
// copies what is there (a long log does not need twice its size while it grows), and a snapshot
// shares the chunks instead of copying the text. Not thread-safe by itself: SharedText guards it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pelmar41 {

class TextSnapshot;

class ChunkedText {
public:
    static constexpr std::size_t kChunkCapacity = std::size_t{1} << 20;

    // Appends all of text, or (when memory runs out) nothing.
    void Append(std::string_view text);
    void Clear();
    std::size_t Size() const { return m_size; }

    // Appends the text from offset on to out.
    void AppendTo(std::string& out, std::size_t offset = 0) const;

    // The text from offset on as it is now; later appends do not change it.
    TextSnapshot Snapshot(std::size_t offset = 0) const;

private:
    struct Chunk {
        std::unique_ptr<char[]> bytes = std::make_unique_for_overwrite<char[]>(kChunkCapacity);
        std::size_t used = 0; // bytes below this never change again
    };

    std::vector<std::shared_ptr<Chunk>> m_chunks;
    std::size_t m_size = 0;

    friend class TextSnapshot;
};

// Part of a ChunkedText, frozen: it keeps the chunks it shows alive, whatever the text does next.
class TextSnapshot {
public:
    TextSnapshot() = default;

    // The text in pieces, in order (views into the shared chunks, valid while this lives).
    const std::vector<std::string_view>& Pieces() const { return m_pieces; }
    std::size_t Size() const { return m_size; }
    bool Empty() const { return m_size == 0; }
    std::string ToString() const;

private:
    friend class ChunkedText;
    std::vector<std::shared_ptr<const ChunkedText::Chunk>> m_chunks;
    std::vector<std::string_view> m_pieces;
    std::size_t m_size = 0;
};

} // namespace pelmar41
