// Writes the speed corpus, the same cells on every run (only time stamps differ):
// books/book_01.xlsx … books/book_50.xlsx, each of three sheets of 2,000 rows by 8 columns of mixed
// text, numbers and dates with a few empty cells, and million.xlsx, one sheet of 1,000,000
// non-empty cells; with --full-height, full_height.xlsx as well: one sheet as tall as a sheet can
// be, 1,048,576 rows by 20 columns, every cell filled (20,971,520 cells).
//   make_speed_corpus FOLDER [WORKBOOKS] [--accented] [--full-height]
#include <xlsxwriter.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>

namespace {

// A fixed linear congruential generator, so the corpus never depends on the library's random.
struct Random {
    std::uint64_t state;
    std::uint32_t next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(state >> 33);
    }
    std::uint32_t below(std::uint32_t n) { return next() % n; }
};

const char* const kWords[] = {"alpha",  "bravo", "charlie", "delta",  "echo",    "foxtrot",
                              "golf",   "hotel", "india",   "juliet", "kilo",    "lima",
                              "mike",   "north", "oscar",   "papa",   "quebec",  "romeo",
                              "sierra", "tango", "uniform", "victor", "whiskey", "x-ray"};
// The same count of words as people write them with accents, some stored decomposed (a letter and
// a combining mark), for the corpus that weighs the folding of texts beyond ASCII.
const char* const kAccentedWords[] = {
    "M\u00fcller",      "Mu\u0308ller",        "caf\u00e9",  "CAF\u00c9",  "\u00c5ngstr\u00f6m",
    "S\u00f8ren",       "\u0141\u00f3d\u017a", "na\u00efve", "cr\u00e8me", "fa\u00e7ade",
    "\u00e9t\u00e9",    "Stra\u00dfe",         "Gr\u00e5",   "se\u00f1or", "\u0161koda",
    "\u00c9cole",       "d\u00e9j\u00e0",      "\u00fcber",  "\u00e6gir",  "c\u0153ur",
    "Dvo\u0159\u00e1k", "Bj\u00f6rk",          "Zo\u00eb",   "S\u00e3o"};
static_assert(std::size(kAccentedWords) == std::size(kWords));
// Which words the text cells take: kWords, or kAccentedWords with --accented.
const char* const* gWords = kWords;

struct Formats {
    lxw_format* money;
    lxw_format* date;
    lxw_format* percent;
};

// One cell of column `col`: the columns cycle through text, integers, money, dates, percents,
// long text, decimals and codes, so that every kind of value and format is read.
void writeCell(lxw_worksheet* sheet, Random& random, const Formats& formats, lxw_row_t row,
               lxw_col_t col) {
    switch (col % 8) {
        case 0:
            worksheet_write_string(sheet, row, col, gWords[random.below(24)], nullptr);
            break;
        case 1:
            worksheet_write_number(sheet, row, col, random.below(100000), nullptr);
            break;
        case 2:
            worksheet_write_number(sheet, row, col, random.below(10000000) / 100.0, formats.money);
            break;
        case 3:
            worksheet_write_number(sheet, row, col, 36526 + random.below(9000), formats.date);
            break;
        case 4:
            worksheet_write_number(sheet, row, col, random.below(1000) / 1000.0, formats.percent);
            break;
        case 5: {
            const std::string text = std::string(gWords[random.below(24)]) + " " +
                                     gWords[random.below(24)] + " " +
                                     std::to_string(random.below(1000));
            worksheet_write_string(sheet, row, col, text.c_str(), nullptr);
            break;
        }
        case 6:
            worksheet_write_number(sheet, row, col, random.next() / 3.0e4, nullptr);
            break;
        default: {
            const std::string code = "K-" + std::to_string(random.below(100000));
            worksheet_write_string(sheet, row, col, code.c_str(), nullptr);
            break;
        }
    }
}

bool writeWorkbook(const std::string& path, int sheets, lxw_row_t rows, lxw_col_t cols,
                   std::uint32_t emptyPerMille, std::uint64_t seed) {
    lxw_workbook* book = workbook_new(path.c_str());
    if (book == nullptr) return false;
    Formats formats{workbook_add_format(book), workbook_add_format(book),
                    workbook_add_format(book)};
    format_set_num_format(formats.money, "#,##0.00");
    format_set_num_format(formats.date, "yyyy-mm-dd");
    format_set_num_format(formats.percent, "0.0%");
    Random random{seed};
    for (int s = 0; s < sheets; ++s) {
        lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
        for (lxw_row_t r = 0; r < rows; ++r) {
            for (lxw_col_t c = 0; c < cols; ++c) {
                if (random.below(1000) < emptyPerMille) continue;
                writeCell(sheet, random, formats, r, c);
            }
        }
    }
    return workbook_close(book) == LXW_NO_ERROR;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: make_speed_corpus FOLDER [WORKBOOKS] [--accented] [--full-height]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const int workbooks = argc > 2 ? std::atoi(argv[2]) : 50;
    bool fullHeight = false;
    for (int i = 3; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--accented") gWords = kAccentedWords;
        if (flag == "--full-height") fullHeight = true;
    }
    std::error_code error;
    std::filesystem::create_directories(folder + "/books", error);
    for (int i = 1; i <= workbooks; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/books/book_%02d.xlsx", i);
        if (!writeWorkbook(folder + name, 3, 2000, 8, 42, 1000 + i)) {
            std::fprintf(stderr, "make_speed_corpus: can't write %s%s\n", folder.c_str(), name);
            return 1;
        }
    }
    // 1,000,000 non-empty cells: 100,000 rows by 10 columns.
    if (!writeWorkbook(folder + "/million.xlsx", 1, 100000, 10, 0, 7)) {
        std::fprintf(stderr, "make_speed_corpus: can't write %s/million.xlsx\n", folder.c_str());
        return 1;
    }
    if (fullHeight && !writeWorkbook(folder + "/full_height.xlsx", 1, 1048576, 20, 0, 11)) {
        std::fprintf(stderr, "make_speed_corpus: can't write %s/full_height.xlsx\n",
                     folder.c_str());
        return 1;
    }
    return 0;
}
