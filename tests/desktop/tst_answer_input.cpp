// Only typed digits reach an answer box, and only the box of the cell just fired at, on a
// real desktop: real X keys, real X selections owned by another program, real middle clicks.
#include "board_fixture.h"
#include "controls/form_window.h"
#include "controls/picture_box.h"
#include "controls/text_box.h"
#include "controls/windowless.h"
#include "screen_driver.h"
#include "screens/form1_board_layout.h"
#include "x_desktop.h"

#include <QApplication>
#include <QProcess>
#include <QTest>

using namespace corsalba;
using namespace corsalba::testing;

namespace {

constexpr int kSelectionOwnerMilliseconds = 5000;
// Long enough for the program to handle what the display sent it.
constexpr int kHandledMilliseconds = 300;

// Another program on the display holds this text as a selection ("primary" or "clipboard").
class SelectionOwner {
public:
    SelectionOwner(const char* selection, const QString& text)
    {
        owner_.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                               QString::fromLatin1(selection)});
        if (!owner_.waitForStarted(kSelectionOwnerMilliseconds))
            qFatal("xclip did not start");
        owner_.write(text.toUtf8());
        owner_.closeWriteChannel();
        // xclip says nothing once it owns the selection; give it a moment to take it.
        owner_.waitForReadyRead(kHandledMilliseconds);
    }
    ~SelectionOwner()
    {
        owner_.kill();
        owner_.waitForFinished();
    }

private:
    QProcess owner_;
};

} // namespace

class AnswerInputTest : public QObject {
    Q_OBJECT

private:
    XDesktop desktop_;
    std::unique_ptr<BoardFixture> fixture_;

    template <typename ControlType>
    void clickOn(const layout::Named<ControlType>& control, int button = 1)
    {
        FormWindow& window = fixture_->window();
        desktop_.click(desktop_.onScreen(window, centreOf(window, control)), button);
        settle(kHandledMilliseconds);
    }
    TextBox& box(int cell) { return fixture_->window()[form1::risposta(cell)]; }

private slots:
    void initTestCase() { QVERIFY2(desktop_.isOpen(), "no X display: run under tests/desktop/on-desktop"); }

    void init()
    {
        fixture_ = std::make_unique<BoardFixture>();
        fixture_->startRound(knownColumns, knownRows, knownShips);
        clickOn(form1::playerBox(1));
    }
    void cleanup() { fixture_.reset(); }

    // Cell 18 (sum 13) is found and left empty; the other player then finds cell 5 (sum 7)
    // and types on past a wrong digit.
    void digitsTypedAfterAJudgedAnswerChangeNoOtherBox()
    {
        clickOn(form1::casella(18));
        clickOn(form1::playerBox(2));
        clickOn(form1::casella(5));
        QCOMPARE(QApplication::focusWidget(), &box(5));
        desktop_.typeText("52");
        settle(kHandledMilliseconds);
        QCOMPARE(box(5).text(), QStringLiteral("5"));
        QVERIFY(!box(5).isEnabled());
        QCOMPARE(box(18).text(), QString());
        QVERIFY(!fixture_->window()[form1::segno(18)].isVisible());
        QCOMPARE(QApplication::focusWidget(), &fixture_->window()[form1::playerBox(1)]);
    }

    void textThatIsNotTypedNeverReachesABox_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("an emoji key") << "emoji";
        QTest::newRow("Ctrl+V") << "Ctrl+V";
        QTest::newRow("Shift+Insert") << "Shift+Insert";
        QTest::newRow("the middle button") << "middle";
    }
    void textThatIsNotTypedNeverReachesABox()
    {
        QFETCH(QString, how);
        clickOn(form1::casella(18));
        QCOMPARE(QApplication::focusWidget(), &box(18));
        const QString sum = QStringLiteral("13");
        if (how == "emoji") {
            desktop_.typeCharacter(U'\U0001F600');
        } else if (how == "middle") {
            SelectionOwner selection("primary", sum);
            clickOn(form1::risposta(18), 2);
        } else {
            SelectionOwner clipboard("clipboard", sum);
            if (how == "Ctrl+V")
                desktop_.pressKey("v", {"Control_L"});
            else
                desktop_.pressKey("Insert", {"Shift_L"});
            settle(kHandledMilliseconds);
        }
        settle(kHandledMilliseconds);
        QCOMPARE(box(18).text(), QString());
        QVERIFY(box(18).isEnabled());
        // The box still takes the answer when it is typed.
        QCOMPARE(QApplication::focusWidget(), &box(18));
        desktop_.typeText(sum);
        settle(kHandledMilliseconds);
        QCOMPARE(box(18).text(), sum);
        QVERIFY(fixture_->window()[form1::segno(18)].isVisible());
    }
};

QTEST_MAIN(AnswerInputTest)
#include "tst_answer_input.moc"
