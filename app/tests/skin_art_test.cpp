#include "skin_art.h"

#include <QFontMetrics>
#include <QRect>
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "test_support/build_paths.h"

namespace {

struct panel_range {
    int panel; // the record holding the panel's size
    int first, last;
};
const panel_range panels[] = {{2000, 2001, 2099}, {3000, 3001, 3099}, {5000, 5001, 5099}};

std::vector<durv_art::layout_entry> default_layout() {
    std::vector<durv_art::layout_entry> table;
    EXPECT_TRUE(durv_art::read_layout(QString::fromUtf8(DURV_LAYOUT), table));
    return table;
}

std::vector<durv_art::layout_entry> buttons_of(const std::vector<durv_art::layout_entry>& table,
                                               const panel_range& range) {
    std::vector<durv_art::layout_entry> out;
    for (const auto& e : table)
        if (e.id >= range.first && e.id <= range.last && !e.caption.isEmpty() && e.width > 0)
            out.push_back(e);
    return out;
}

} // namespace

// Every caption of the default skin is drawn whole and at a size a person reads, "Cam16" and
// "Alarm Control" included; one size of face gets one font.
TEST(default_skin_art, EveryCaptionFitsItsFaceAtAReadableSize) {
    const auto table = default_layout();
    ASSERT_FALSE(table.empty());
    int captions = 0;
    for (const auto& range : panels) {
        for (const auto& e : buttons_of(table, range)) {
            SCOPED_TRACE(e.caption.toStdString());
            const QFont font = durv_art::caption_font(table, e);
            EXPECT_GE(font.pixelSize(), 9);
            EXPECT_LE(QFontMetrics(font).horizontalAdvance(e.caption), e.width - durv_art::caption_margin);
            for (const auto& other : table) {
                if (other.width == e.width && other.height == e.height && !other.caption.isEmpty()) {
                    EXPECT_EQ(durv_art::caption_font(table, other), font) << other.caption.toStdString();
                }
            }
            ++captions;
        }
    }
    EXPECT_GT(captions, 100);
}

// A caption too wide for the wider face moves its whole size of faces to the narrower one, and
// one that fits nowhere still gets the largest size that holds it.
TEST(default_skin_art, ACaptionTooWideTakesTheNarrowerFaceForItsWholeSize) {
    std::vector<durv_art::layout_entry> table(3);
    table[0] = {1, 0, 0, 30, 22, 0, 0, 0, 0, QStringLiteral("Up")};
    table[1] = {2, 0, 0, 62, 22, 0, 0, 0, 0, QStringLiteral("Up")};
    table[2] = {3, 0, 0, 62, 22, 0, 0, 0, 0, QStringLiteral("Up")};
    EXPECT_EQ(durv_art::caption_font(table, table[0]).family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(durv_art::caption_font(table, table[0]).pixelSize(), 10);
    table[2].caption = QStringLiteral("Alarm Control");
    const QFont narrow = durv_art::caption_font(table, table[1]);
    EXPECT_EQ(narrow.family(), QStringLiteral("Liberation Sans Narrow"));
    EXPECT_EQ(durv_art::caption_font(table, table[2]), narrow);
    EXPECT_EQ(durv_art::caption_font(table, table[0]).family(), QStringLiteral("DejaVu Sans"));
    table[2].caption = QStringLiteral("A caption far too long for any face of sixty pixels");
    const QFont last = durv_art::caption_font(table, table[2]);
    EXPECT_LT(last.pixelSize(), 9);
    EXPECT_GT(last.pixelSize(), 0);
}

// The buttons of each panel lie inside it and none covers another.
TEST(default_skin_art, ButtonsOfAPanelStayInsideItAndNeverOverlap) {
    const auto table = default_layout();
    for (const auto& range : panels) {
        SCOPED_TRACE(range.panel);
        const durv_art::layout_entry* panel = durv_art::find(table, range.panel);
        ASSERT_NE(panel, nullptr);
        const QRect area(0, 0, panel->width, panel->height);
        const auto buttons = buttons_of(table, range);
        ASSERT_FALSE(buttons.empty());
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            const QRect a(buttons[i].window_x, buttons[i].window_y, buttons[i].width, buttons[i].height);
            SCOPED_TRACE(buttons[i].caption.toStdString());
            EXPECT_TRUE(area.contains(a));
            for (std::size_t j = i + 1; j < buttons.size(); ++j) {
                const QRect b(buttons[j].window_x, buttons[j].window_y, buttons[j].width, buttons[j].height);
                EXPECT_FALSE(a.intersects(b)) << buttons[j].caption.toStdString();
            }
        }
    }
}

// The live panel and the PTZ panel name the same diagonal moves with the same words, and the PTZ
// panel's auto pan button says what it does.
TEST(default_skin_art, CaptionsNameTheMovesTheyMake) {
    const auto table = default_layout();
    const struct {
        int id;
        const char* caption;
    } captions[] = {{2053, "LU"}, {2054, "LD"}, {2055, "RU"}, {2056, "RD"},
                    {5020, "LU"}, {5021, "LD"}, {5022, "RU"}, {5023, "RD"}, {5018, "Auto pan"}};
    for (const auto& c : captions) {
        SCOPED_TRACE(c.id);
        const durv_art::layout_entry* e = durv_art::find(table, c.id);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->caption.toStdString(), c.caption);
    }
}
