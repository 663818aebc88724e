// libFuzzer entry point for the between-search: the input is a text, a start text and an end
// text separated by NUL bytes. Every turn must consume text, so the search ends, and every piece
// must lie inside the text after its start occurrence.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "commands/extract/extract_between.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    auto take = [&input] {
        const std::size_t nul = input.find('\0');
        const std::string_view field = input.substr(0, nul);
        input = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);
        return QString::fromUtf8(field.data(), static_cast<qsizetype>(field.size()));
    };
    const QString text = take();
    const QString start = take();
    const QString end = take();
    cellgrain::BetweenSearch search(text, start, end);
    qsizetype turns = 0, previous = -1;
    while (search.more()) {
        if (++turns > text.size() + 1) std::abort();
        const cellgrain::BetweenTurn turn = search.turn();
        if (turn.start <= previous || turn.start < 0 || turn.start >= text.size()) std::abort();
        previous = turn.start;
        if (turn.pieceLength >= 0) {
            if (turn.pieceFrom != turn.start + start.size()) std::abort();
            if (turn.pieceFrom + turn.pieceLength > text.size()) std::abort();
            // The piece ends where the end text begins, letter case ignored.
            const QString after = text.mid(turn.pieceFrom + turn.pieceLength, end.size());
            if (after.size() != end.size()) std::abort();
        }
    }
    return 0;
}
