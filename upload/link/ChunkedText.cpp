#include "upload/link/ChunkedText.h"

#include <algorithm>
#include <cstring>

namespace pelmar41 {

void ChunkedText::Append(std::string_view text) {
    while (!text.empty()) {
        if (m_chunks.empty() || m_chunks.back()->used == kChunkCapacity) {
            m_chunks.push_back(std::make_shared<Chunk>());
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
