#include "commands/lists/text_store.h"

#include <algorithm>
#include <utility>

namespace cellgrain {

namespace {

// The sizes of the blocks of copied texts, in UTF-16 units: each twice the one before, from a size
// that suits a short list up to one that makes a block's allocation rare.
constexpr std::uint32_t kFirstChunkChars = 1024;
constexpr std::uint32_t kLastChunkChars = 64 * 1024;
// The shortest text that counts as long (see keep()), and the shortest kept as it came whatever
// holds it: a text that long costs a block entry rather than a copy of itself.
constexpr qsizetype kLongFrom = 32;
constexpr qsizetype kShareFrom = 1024;
static_assert(kShareFrom <= kFirstChunkChars, "a copied text fits in any block");

}  // namespace

TextPlace TextStore::keep(const QString& text, bool mayShare) {
    const qsizetype length = text.size();
    if (mayShare && (length >= kShareFrom || (length >= kLongFrom && !text.isDetached()))) {
        // Kept as it came, sharing its characters: a very long text, or a long one that something
        // else holds too. The same text again shares its entry.
        if (whole_ == kWhole || !sameText(chunks_[whole_], text)) {
            whole_ = static_cast<std::uint32_t>(chunks_.size());
            chunks_.push_back(text);
        }
        return {whole_, kWhole, 0};
    }
    const auto size = static_cast<std::uint32_t>(length);
    // A long text given again soon (a workbook's stored text standing in many cells) shares the
    // copy made the first time. Its characters are compared, as the same QString may hold
    // another text by now.
    Recent* recent = nullptr;
    if (length >= kLongFrom) {
        recent = &recent_[(reinterpret_cast<std::uintptr_t>(text.constData()) >> 4) % kRecent];
        if (recent->text == text.constData() && recent->length == size &&
            recent->chunk < chunks_.size() &&
            QStringView(chunks_[recent->chunk].constData() + recent->offset, size) == text) {
            return {recent->chunk, recent->offset, size};
        }
    }
    if (!fill_ || fillRoom_ - fillUsed_ < size) {
        // A new block, written in place through `fill_`, also while a snapshot shares it: what
        // is written never changes, and nothing reads beyond it. Texts are read only as views and
        // copies, so no QString ever holds a part of a block.
        fillRoom_ = std::max(std::clamp(2 * fillRoom_, kFirstChunkChars, kLastChunkChars), size);
        QString chunk(fillRoom_, Qt::Uninitialized);
        fill_ = chunk.data_ptr().data();
        chunks_.push_back(std::move(chunk));
        fillChunk_ = static_cast<std::uint32_t>(chunks_.size() - 1);
        fillUsed_ = 0;
    }
    std::copy_n(reinterpret_cast<const char16_t*>(text.constData()), size, fill_ + fillUsed_);
    const TextPlace place{fillChunk_, fillUsed_, size};
    fillUsed_ += size;
    if (recent) *recent = {text.constData(), place.chunk, place.offset, size};
    return place;
}

std::vector<QString> TextStore::release() {
    std::vector<QString> chunks = std::exchange(chunks_, {});
    fill_ = nullptr;
    fillChunk_ = fillUsed_ = fillRoom_ = 0;
    whole_ = kWhole;
    recent_ = {};
    return chunks;
}

}  // namespace cellgrain
