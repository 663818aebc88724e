#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <vector>

#include "commands/lists/text_index.h"

namespace cellgrain {

// Whether two texts are the same, at once when they share their characters (a result's file and
// sheet, given again for each cell of a sheet).
inline bool sameText(const QString& a, const QString& b) {
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

// The texts of a list's rows, kept compactly, as a long run holds millions of rows: most are
// copied into large blocks shared by many rows, one text after another; a long one that something
// else holds too, and a very long one, is kept as the QString it came as (sharing its data). A
// text costs no allocation of its own; where it stands is a TextPlace.
class TextStore {
public:
    static constexpr std::uint32_t kWhole = TextPlace::kWholeChunk;

    // The text at `place` among `chunks` without copying it, valid while the blocks stand.
    static QStringView view(const std::vector<QString>& chunks, const TextPlace& place) {
        const QString& chunk = chunks[place.chunk];
        if (place.offset == kWhole) return chunk;
        return QStringView(chunk.constData() + place.offset, place.length);
    }
    QStringView view(const TextPlace& place) const { return view(chunks_, place); }
    // The text at `place`: a text kept whole shares its data, any other is copied.
    QString text(const TextPlace& place) const {
        return place.offset == kWhole ? chunks_[place.chunk] : view(place).toString();
    }

    // Keeps `text` and answers where it stands. Without `mayShare` the text is copied, whatever
    // its length.
    TextPlace keep(const QString& text, bool mayShare = true);

    // The blocks the texts stand in, for an index that views them and for snapshots. The vector
    // stays the same object for the store's life.
    const std::vector<QString>& chunks() const { return chunks_; }
    // Drops every block and answers them: a caller that keeps them may still read its texts.
    std::vector<QString> release();

private:
    std::vector<QString> chunks_;
    // The last block of short texts is filled from `fill_` on.
    char16_t* fill_ = nullptr;
    std::uint32_t fillChunk_ = 0, fillUsed_ = 0, fillRoom_ = 0;
    std::uint32_t whole_ = kWhole;  // the last chunk that is one long text, if any
    // The copies of the long texts stored last, found by where the text stood.
    struct Recent {
        const QChar* text = nullptr;
        std::uint32_t chunk = 0, offset = 0, length = 0;
    };
    static constexpr std::size_t kRecent = 64;
    std::array<Recent, kRecent> recent_{};
};

}  // namespace cellgrain
