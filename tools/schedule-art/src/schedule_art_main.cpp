// schedule-art <output.cpp>: writes the ORB timer-schedule picture, 434 x 258 pixels in four colours.
// Cells of 30 x 14 pixels start at x 50 + 32c, y 34 + 16r (12 columns, 14 rows), two-pixel grid lines
// between them; the left band names the days (each beside its two rows), the top band numbers the
// hours, 0 to 11 above 12 to 23.

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int WIDTH = 434;
constexpr int HEIGHT = 258;
constexpr int CELLS_X = 50;
constexpr int CELLS_Y = 34;
constexpr int CELL_W = 32;
constexpr int CELL_H = 16;
constexpr int COLUMNS = 12;
constexpr int ROWS = 14;

constexpr char FACE = 'g';
constexpr char LINE = 'd';
constexpr char CELL = 'w';
constexpr char INK = 'k';

// A 5 x 7 pixel font of the characters the picture writes.
struct glyph {
    char c;
    std::array<std::string_view, 7> rows;
};
constexpr glyph FONT[] = {
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "}},
    {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {'6', {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {'7', {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},
    {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {'9', {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "# # #", " # # "}},
    {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {'u', {"     ", "     ", "#   #", "#   #", "#   #", "#  ##", " ## #"}},
    {'n', {"     ", "     ", "# ## ", "##  #", "#   #", "#   #", "#   #"}},
    {'o', {"     ", "     ", " ### ", "#   #", "#   #", "#   #", " ### "}},
    {'e', {"     ", "     ", " ### ", "#   #", "#####", "#    ", " ### "}},
    {'d', {"    #", "    #", " ## #", "#  ##", "#   #", "#   #", " ####"}},
    {'h', {"#    ", "#    ", "# ## ", "##  #", "#   #", "#   #", "#   #"}},
    {'r', {"     ", "     ", "# ## ", "##  #", "#    ", "#    ", "#    "}},
    {'i', {"  #  ", "     ", " ##  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'a', {"     ", "     ", " ### ", "    #", " ####", "#   #", " ####"}},
    {'t', {" #   ", " #   ", "###  ", " #   ", " #   ", " #  #", "  ## "}},
};
constexpr int GLYPH_W = 5;
constexpr int GLYPH_H = 7;
constexpr int ADVANCE = 6;

class picture {
public:
    picture() : rows_(HEIGHT, std::string(WIDTH, FACE)) {}

    void fill(int x0, int y0, int x1, int y1, char colour) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                rows_[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = colour;
    }
    // The text centred on (cx, cy).
    void write(std::string_view text, int cx, int cy) {
        const int width = static_cast<int>(text.size()) * ADVANCE - 1;
        int x = cx - width / 2;
        const int y = cy - GLYPH_H / 2;
        for (char c : text) {
            for (const glyph& g : FONT)
                if (g.c == c)
                    for (int gy = 0; gy < GLYPH_H; ++gy)
                        for (int gx = 0; gx < GLYPH_W; ++gx)
                            if (g.rows[static_cast<std::size_t>(gy)][static_cast<std::size_t>(gx)] == '#')
                                rows_[static_cast<std::size_t>(y + gy)][static_cast<std::size_t>(x + gx)] =
                                    INK;
            x += ADVANCE;
        }
    }
    const std::vector<std::string>& rows() const { return rows_; }

private:
    std::vector<std::string> rows_;
};

picture draw() {
    picture p;
    // The cell area is white under two-pixel lines; the lines run on across both bands.
    p.fill(CELLS_X - 2, 0, WIDTH, HEIGHT, LINE);
    p.fill(0, CELLS_Y - 2, WIDTH, HEIGHT, LINE);
    p.fill(0, 0, CELLS_X - 2, CELLS_Y - 2, FACE);
    for (int c = 0; c < COLUMNS; ++c) {
        const int x = CELLS_X + CELL_W * c;
        p.fill(x, 0, x + CELL_W - 2, CELL_H - 1, FACE);
        p.fill(x, CELL_H, x + CELL_W - 2, CELLS_Y - 2, FACE);
        p.write(std::to_string(c), x + (CELL_W - 2) / 2, CELL_H / 2 - 1);
        p.write(std::to_string(c + 12), x + (CELL_W - 2) / 2, CELL_H + (CELLS_Y - 2 - CELL_H) / 2);
        for (int r = 0; r < ROWS; ++r) {
            const int y = CELLS_Y + CELL_H * r;
            p.fill(x, y, x + CELL_W - 2, y + CELL_H - 2, CELL);
        }
    }
    static constexpr std::string_view days[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    for (int d = 0; d < 7; ++d) {
        const int y = CELLS_Y + 2 * CELL_H * d;
        p.fill(0, y, CELLS_X - 2, y + 2 * CELL_H - 2, FACE);
        p.write(days[d], (CELLS_X - 2) / 2, y + CELL_H - 1);
    }
    return p;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: schedule-art <output.cpp>\n");
        return 2;
    }
    const picture p = draw();
    std::ofstream out(argv[1], std::ios::trunc);
    out << "// Made by tools/schedule-art; do not edit.\n"
        << "#include \"orb_schedule_picture.h\"\n\n"
        << "const char* const orb_schedule_xpm[] = {\n"
        << "    \"" << WIDTH << ' ' << HEIGHT << " 4 1\",\n"
        << "    \"" << FACE << " c #C0C0C0\",\n"
        << "    \"" << LINE << " c #808080\",\n"
        << "    \"" << CELL << " c #FFFFFF\",\n"
        << "    \"" << INK << " c #000000\",\n";
    for (const std::string& row : p.rows())
        out << "    \"" << row << "\",\n";
    out << "};\n";
    return out.good() ? 0 : 1;
}
