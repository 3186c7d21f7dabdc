// Readable on a classroom projector. Each screen as drawn at this run's device pixel ratio
// (QT_SCALE_FACTOR): its texts stand out from the sea actually behind them, and every frame is
// one whole line, one device-independent pixel wide, standing out from what lies beside it,
// shared by boxes that touch and touched by no text. Writes legibility-<screen>@<ratio>x.png.
#include "controls/form_window.h"
#include "controls/surface.h"
#include "controls/windowless.h"
#include "pictures/catalogue.h"
#include "program_fixture.h"
#include "screen_driver.h"
#include "screen_measures.h"
#include "screens/form1_board.h"
#include "screens/form1_board_layout.h"
#include "screens/form2_title.h"
#include "screens/form2_title_layout.h"
#include "screens/form3_instructions.h"
#include "screens/form3_instructions_layout.h"
#include "screens/form4_credits.h"
#include "screens/form4_credits_layout.h"

#include <QTest>
#include <QtMath>

using namespace corsalba;
using namespace corsalba::testing;

namespace {

// WCAG contrast ratios the texts and frames must reach.
constexpr double numbersOnSea = 2.5;      // the board's blue row and column numbers
constexpr double instructionsOnSea = 3.0; // the light-cyan instruction lines
constexpr double framesOnWhatLiesBeside = 3.0;
// Of the area where a text's letters lie, the share that must be open sea for the sea behind it
// to be measured.
constexpr double seaShareMeasured = 0.3;

// A round in mid play: ship k lies in shipCells[k - 1]; the row of 10 lies along the grid's left
// frame. Each shot: the player, the cell, what he types ("" leaves the answer box open).
const QList<int> columns{7, 1, 3, 10, 5, 4};
const QList<int> rows{6, 7, 2, 10};
const QList<int> shipCells{9, 3, 14, 22, 12, 19};
struct Shot {
    int player;
    int cell;
    const char* typed;
};
const Shot shots[] = {
    {1, 9, "10"}, // ship 1 sunk
    {2, 3, "9"},  // ship 2 sunk
    {1, 14, "3"}, // ship 3 sunk
    {2, 22, "21"}, // ship 4 found, wrong answer
    {1, 19, "17"}, // ship 6 sunk, its marker on the grid's left frame
    {2, 12, ""},  // ship 5 found, answer box open
};
constexpr int numberChoices = 12;
constexpr int cellChoices = 24;

qreal ratio()
{
    return qApp->devicePixelRatio();
}

QRect toDevice(const QRect& logical)
{
    const qreal r = ratio();
    return QRect(QPoint(qFloor(logical.left() * r), qFloor(logical.top() * r)),
                 QPoint(qCeil((logical.right() + 1) * r) - 1, qCeil((logical.bottom() + 1) * r) - 1));
}

int toDevice(int logical)
{
    return qRound(logical * ratio());
}

// The device pixels covered by the window's own child windows (text boxes, buttons, boxes).
QList<QRect> windowedAreas(FormWindow& window)
{
    QList<QRect> areas;
    for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child != &window.surface() && child->isVisible())
            areas << toDevice(child->geometry());
    return areas;
}

const layout::Control& definitionOf(const Form& form, const QString& name)
{
    for (const layout::Control& control : form.screen().controls)
        if (control.name == name)
            return control;
    qFatal("no control %s", qPrintable(name));
}

// The labels' ink: where each is drawn, told apart from the screen without labels.
struct Text {
    QString label;
    QColor colour;
    QList<QPoint> ink;
};

using Labels = QList<layout::Named<Label>>;

QList<Text> textsOf(Form& form, const Labels& labels, QImage& withoutLabels)
{
    FormWindow& window = form.window();
    const QImage with = snapshot(window);
    for (const auto& label : labels)
        window[label].setVisible(false);
    withoutLabels = snapshot(window);
    for (const auto& label : labels)
        window[label].setVisible(true);
    QList<Text> texts;
    for (const auto& label : labels)
        texts << Text{label.name, definitionOf(form, label.name).foreColor,
                      differingPixels(with, withoutLabels, toDevice(window[label].paintedArea()))};
    return texts;
}

// Faults found, told all at once, the first few in full.
void verifyNone(const QStringList& faults)
{
    constexpr int told = 8;
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 faults:\n").arg(faults.size()) + faults.mid(0, told).join(u'\n')));
}

QList<QPoint> pixelsIn(const QRect& area)
{
    QList<QPoint> pixels;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            pixels << QPoint(x, y);
    return pixels;
}

QRect boundsOf(const QList<QPoint>& pixels)
{
    QRect bounds;
    for (const QPoint& pixel : pixels)
        bounds |= QRect(pixel, QSize(1, 1));
    return bounds;
}

// Each text against the mean luminance of the open sea behind it, where its letters lie.
void checkTextsOnSea(Form& form, const Labels& labels, double least, const char* what)
{
    QImage behind;
    const QList<Text> texts = textsOf(form, labels, behind);
    const QImage sea = catalogue::picture(form.screen().picture).pixmap(ratio()).toImage();
    QStringList faults;
    double lowest = 100, highest = 0;
    for (const Text& text : texts) {
        const QList<QPoint> under = pixelsIn(boundsOf(text.ink));
        const QList<QPoint> onSea = pixelsShowing(behind, sea, under);
        if (text.ink.isEmpty() || onSea.size() < seaShareMeasured * under.size()) {
            faults << text.label + " shows nothing on the sea";
            continue;
        }
        const double contrast = contrastRatio(relativeLuminance(text.colour), meanLuminance(behind, onSea));
        lowest = std::min(lowest, contrast);
        highest = std::max(highest, contrast);
        if (contrast < least)
            faults << QStringLiteral("%1 on the sea: %2:1").arg(text.label).arg(contrast, 0, 'f', 2);
    }
    qInfo("%s on the sea at %gx: %.2f:1 to %.2f:1", what, ratio(), lowest, highest);
    verifyNone(faults);
}

// A box with a frame, and the frame's colour.
struct Framed {
    QString name;
    QRect box;
    QColor ink;
};

// The frame of each box: four whole lines of one device-independent pixel, joined at the
// corners, standing out from what lies either side. Gives the lines found.
QList<QRect> frameLines(FormWindow& window, const QList<Framed>& framed, QStringList& faults)
{
    const QImage seen = snapshot(window);
    const QList<QRect> hidden = windowedAreas(window);
    const int width = std::max(1, qRound(ratio()));
    const int corner = 2 * qCeil(ratio()) + 1; // left out along each edge: there the lines cross
    QList<QRect> lines;
    double lowest = 100;
    for (const auto& [name, box, colour] : framed) {
        const QRgb ink = colour.rgb();
        const int left = toDevice(box.left()), right = toDevice(box.left() + box.width());
        const int top = toDevice(box.top()), bottom = toDevice(box.top() + box.height());
        struct Edge {
            Qt::Orientation orientation;
            int at, from, to;
        };
        const Edge edges[] = {{Qt::Vertical, left, top + corner, bottom - corner},
                              {Qt::Vertical, right, top + corner, bottom - corner},
                              {Qt::Horizontal, top, left + corner, right - corner},
                              {Qt::Horizontal, bottom, left + corner, right - corner}};
        QList<QRect> found;
        for (const Edge& edge : edges) {
            const FrameSearch search = findFrameLine(seen, colour, edge.orientation, edge.at, edge.from, edge.to, hidden);
            if (!search.line) {
                faults << name + ": " + search.fault;
                continue;
            }
            const FrameLine& line = *search.line;
            const int thickness = edge.orientation == Qt::Vertical ? line.pixels.width() : line.pixels.height();
            if (thickness != width)
                faults << QStringLiteral("%1: a line %2 device pixels wide").arg(name).arg(thickness);
            for (const std::optional<double>& contrast : {line.contrastBefore, line.contrastAfter}) {
                if (!contrast)
                    continue;
                lowest = std::min(lowest, *contrast);
                if (*contrast < framesOnWhatLiesBeside)
                    faults << QStringLiteral("%1: the frame stands out at %2:1").arg(name).arg(*contrast, 0, 'f', 2);
            }
            found << line.pixels;
        }
        if (found.size() != 4)
            continue;
        // The corners join the lines: the vertical lines run through the horizontal ones.
        for (const QRect& vertical : {found[0], found[1]})
            for (const QRect& horizontal : {found[2], found[3]}) {
                const QRect joint(vertical.left(), horizontal.top(), vertical.width(), horizontal.height());
                for (int y = joint.top(); y <= joint.bottom(); ++y)
                    for (int x = joint.left(); x <= joint.right(); ++x)
                        if ((seen.pixel(x, y) | 0xFF000000) != ink)
                            faults << QStringLiteral("%1: a corner is open at %2,%3").arg(name).arg(x).arg(y);
                lines << vertical.united(joint) << horizontal.united(joint);
            }
    }
    qInfo("frames at %gx: %d boxes, lowest contrast %.2f:1", ratio(), int(framed.size()), lowest);
    return lines;
}

void playHalfARound(ProgramFixture& fixture)
{
    FormWindow& board = fixture.program().board().window();
    fixture.random().scriptValues(columns, numberChoices);
    fixture.random().scriptValues(rows, numberChoices);
    QList<int> cellDraws;
    for (int cell : shipCells)
        cellDraws << cell - 1;
    fixture.random().scriptValues(cellDraws, cellChoices);
    click(board, form1::navi);
    for (const Shot& shot : shots) {
        click(board, form1::playerBox(shot.player));
        click(board, form1::casella(shot.cell));
        typeText(QString::fromLatin1(shot.typed));
    }
}

void saveScreen(FormWindow& window, const char* name)
{
    QVERIFY(save(snapshot(window), QStringLiteral("legibility-%1@%2x.png").arg(name).arg(ratio())));
}

} // namespace

class LegibilityTest : public QObject {
    Q_OBJECT

private slots:
    void boardMidRound()
    {
        ProgramFixture fixture;
        click(fixture.program().title().window(), form2::nameZone);
        Form1& form = fixture.program().board();
        FormWindow& board = form.window();
        QVERIFY(QTest::qWaitForWindowActive(&board));
        playHalfARound(fixture);
        saveScreen(board, "board");
        QCOMPARE(board[form1::rowNumber(4)].caption(), QStringLiteral("10"));

        Labels numbers;
        for (int column = 1; column <= Round::columns; ++column)
            numbers << form1::columnNumber(column);
        for (int row = 1; row <= Round::rows; ++row)
            numbers << form1::rowNumber(row);
        checkTextsOnSea(form, numbers, numbersOnSea, "the blue numbers");

        QList<Framed> cells;
        for (int cell = 1; cell <= 24; ++cell)
            cells << Framed{form1::casella(cell).name, board[form1::casella(cell)].geometry(), Image::frameColour()};
        QStringList faults;
        const QList<QRect> lines = frameLines(board, cells, faults);

        // No number touches a frame: a clear device-independent pixel lies between them.
        QImage unused;
        const int gap = std::max(1, qRound(ratio()));
        for (const Text& text : textsOf(form, numbers, unused))
            for (const QRect& line : lines)
                for (const QPoint& ink : text.ink)
                    if (line.adjusted(-gap, -gap, gap, gap).contains(ink)) {
                        faults << QStringLiteral("%1 touches a frame at %2,%3").arg(text.label).arg(ink.x()).arg(ink.y());
                        break;
                    }
        verifyNone(faults);
    }

    void instructions()
    {
        ProgramFixture fixture;
        click(fixture.program().title().window(), form2::instructionsWheel);
        Form3& form = fixture.program().instructions();
        saveScreen(form.window(), "instructions");
        Labels lines;
        for (int number = 1; number <= 12; ++number)
            lines << form3::line(number);
        checkTextsOnSea(form, lines, instructionsOnSea, "the instruction lines");
    }

    void creditsWithOkFramed()
    {
        ProgramFixture fixture;
        click(fixture.program().title().window(), form2::info);
        FormWindow& credits = fixture.program().credits().window();
        Label& ok = credits[form4::ok];
        moveMouse(credits, centreOf(credits, form4::ok));
        QCOMPARE(ok.borderStyle(), layout::BorderStyle::Single);
        saveScreen(credits, "credits");
        QStringList faults;
        frameLines(credits, {Framed{form4::ok.name, ok.geometry(), ok.frameColour()}}, faults);
        verifyNone(faults);
    }
};

QTEST_MAIN(LegibilityTest)
#include "tst_legibility.moc"
