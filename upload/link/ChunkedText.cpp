#include "upload/link/ChunkedText.h"

#include <algorithm>
#include <cstring>

namespace pelmar41 {

void ChunkedText::Append(std::string_view text) {
    // All or nothing: the chunks the text needs are made before any byte is copied, so running
    // out of memory leaves the text as it was (never half a line).
    const std::size_t room = m_chunks.empty() ? 0 : kChunkCapacity - m_chunks.back()->used;
    const std::size_t overflow = text.size() > room ? text.size() - room : 0;
    std::vector<std::shared_ptr<Chunk>> made((overflow + kChunkCapacity - 1) / kChunkCapacity);
    for (std::shared_ptr<Chunk>& chunk : made) {
        chunk = std::make_shared<Chunk>();
    }
    m_chunks.reserve(m_chunks.size() + made.size());
    auto next = made.begin();
    while (!text.empty()) {
        if (m_chunks.empty() || m_chunks.back()->used == kChunkCapacity) {
            m_chunks.push_back(std::move(*next++)); // cannot throw: the room is reserved
        }
        Chunk& last = *m_chunks.back();
        const std::size_t n = std::min(text.size(), kChunkCapacity - last.used);
        std::memcpy(last.bytes.get() + last.used, text.data(), n);
        last.used += n;
        m_size += n;
        text.remove_prefix(n);
    }
}

void ChunkedText::Clear() {
    // Snapshots keep the chunks they share; the text starts afresh.
    m_chunks.clear();
    m_size = 0;
}

void ChunkedText::AppendTo(std::string& out, std::size_t offset) const {
    const TextSnapshot part = Snapshot(offset);
    out.reserve(out.size() + part.Size());
    for (const std::string_view piece : part.Pieces()) {
        out.append(piece);
    }
}

TextSnapshot ChunkedText::Snapshot(std::size_t offset) const {
    TextSnapshot snapshot;
    // Every chunk but the last is full.
    for (std::size_t i = offset / kChunkCapacity; i < m_chunks.size(); ++i) {
        const std::shared_ptr<Chunk>& chunk = m_chunks[i];
        const std::size_t chunkStart = i * kChunkCapacity;
        const std::size_t from = offset > chunkStart ? offset - chunkStart : 0;
        if (from >= chunk->used) {
            continue;
        }
        snapshot.m_chunks.push_back(chunk);
        snapshot.m_pieces.emplace_back(chunk->bytes.get() + from, chunk->used - from);
        snapshot.m_size += chunk->used - from;
    }
    return snapshot;
}

std::string TextSnapshot::ToString() const {
    std::string text;
    text.reserve(m_size);
    for (const std::string_view piece : m_pieces) {
        text.append(piece);
    }
    return text;
}

} // namespace pelmar41
