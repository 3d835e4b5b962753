/*
 * Reports what keeps a shown window from fitting a small screen, as text lines. fitProblems first
 * checks the window's frame against 800 x 600 less a title bar, then hands the window to check,
 * which walks the widget tree depth first. For each parent, controlsOf picks the controls to judge
 * and insideOf gives the area they must stay in. check tests each control on its own (place,
 * cut-short text, combo and column widths), recurses into it, and then tests every pair of
 * siblings for overlap. placesOf records screen rectangles, so a test can compare them before and
 * after a window changes.
 */
#include "fit.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QToolBar>
#include <QTreeView>
#include <QWidget>

namespace testsupport {

namespace {

// Taken off the 600 height limit, so a window whose frame is taller than 568 pixels is reported.
constexpr int titleBar = 32;  // what a window manager's frame takes above a window

// The text is taken from the first of label, group box or button that matches; any other control
// gets empty quotes after its class and object name.
QString nameOf(const QWidget* w)
{
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(w))
        text = label->text();
    else if (const auto* group = qobject_cast<const QGroupBox*>(w))
        text = group->title();
    else if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        text = button->text();
    return QStringLiteral("%1 %2 \"%3\"").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text);
}

// A rectangle at 10,20 that is 300 wide and 40 high reads "10,20 300x40".
QString rectText(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The window's own controls: not those Qt builds inside a composite
// control (a combo box's text part, a grid's scroll bars).
QList<const QWidget*> controlsOf(const QWidget* parent)
{
    QList<const QWidget*> out;
    // An empty list here also stops check from recursing into these controls, so their inner parts
    // are never measured or tested for overlap.
    if (qobject_cast<const QAbstractScrollArea*>(parent) || qobject_cast<const QComboBox*>(parent) ||
        qobject_cast<const QAbstractSpinBox*>(parent) || qobject_cast<const QTabBar*>(parent) ||
        qobject_cast<const QToolBar*>(parent))
        return out;
    for (const QObject* child : parent->children()) {
        const auto* w = qobject_cast<const QWidget*>(child);
        // Separate windows are skipped because they are not placed inside this parent, and hidden
        // controls because they take no room on the screen.
        if (!w || w->isWindow() || !w->isVisible() || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        out << w;
    }
    return out;
}

// Where a group's children may stand: within its frame's lines, the top
// one drawn below the caption. The whole control for other controls.
QRect insideOf(const QWidget* parent)
{
    const auto* group = qobject_cast<const QGroupBox*>(parent);
    // A flat group draws no frame, so its children may use the whole rectangle.
    if (!group || group->isFlat())
        return parent->rect();
    // One pixel in from each edge keeps children off the frame's lines.
    QRect inside = group->rect().adjusted(1, 1, -1, -1);
    if (!group->title().isEmpty()) {
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        const QRect caption =
            group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
        // With a caption whose bottom is at 14, children must start at 16 or lower; without a
        // title the top stays at 1.
        inside.setTop(caption.bottom() + 2);
    }
    return inside;
}

void check(const QWidget* parent, QStringList& problems)
{
    const QList<const QWidget*> controls = controlsOf(parent);
    const QRect inside = insideOf(parent);
    for (const QWidget* w : controls) {
        // A control outside its parent is reported only once: the frame test runs only for
        // controls that do lie within the parent.
        if (!parent->rect().contains(w->geometry()))
            problems << QStringLiteral("%1 lies outside %2").arg(nameOf(w), nameOf(parent));
        else if (!inside.contains(w->geometry()))
            problems << QStringLiteral("%1 at %2 crosses the frame of %3 (within %4)")
                            .arg(nameOf(w), rectText(w->geometry()), nameOf(parent), rectText(inside));
        // Only labels that neither wrap nor show a pixmap, and every button, must get their full
        // minimum width; other controls are not tested this way.
        const bool cutShort = (qobject_cast<const QLabel*>(w) && !static_cast<const QLabel*>(w)->wordWrap() &&
                               static_cast<const QLabel*>(w)->pixmap().isNull()) ||
                              qobject_cast<const QAbstractButton*>(w);
        // A button 60 pixels wide whose minimum size hint is 72 pixels wide gives "is cut short:
        // 60 of 72 pixels".
        if (cutShort && w->width() < w->minimumSizeHint().width())
            problems << QStringLiteral("%1 is cut short: %2 of %3 pixels")
                            .arg(nameOf(w))
                            .arg(w->width())
                            .arg(w->minimumSizeHint().width());
        if (const auto* combo = qobject_cast<const QComboBox*>(w)) {
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.editable = combo->isEditable();
            // Only the edit field's width is compared, so the room the style gives the arrow does
            // not count toward fitting an item.
            const int field =
                combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).width();
            // Starting from the width of "99" makes even an empty combo box need room for two
            // digits.
            int needed = combo->fontMetrics().horizontalAdvance(QStringLiteral("99"));
            for (int i = 0; i < combo->count(); ++i)
                needed = std::max(needed, combo->fontMetrics().horizontalAdvance(combo->itemText(i)));
            if (field < needed)
                problems << QStringLiteral("%1 shows %2 of the %3 pixels of its longest item").arg(nameOf(w)).arg(field).arg(needed);
        }
        if (const auto* list = qobject_cast<const QTreeView*>(w); list && !list->isHeaderHidden()) {
            const QHeaderView* header = list->header();
            // Single-column lists are not tested; for the others the header's length, the total of
            // its column widths, is compared with the visible viewport width.
            if (header->count() > 1 && header->length() > list->viewport()->width())
                problems << QStringLiteral("%1 needs %2 pixels for its columns and shows %3")
                                .arg(nameOf(w))
                                .arg(header->length())
                                .arg(list->viewport()->width());
        }
        // Recursing after the per-control tests means each control's own children are then judged
        // against that control's insideOf area.
        check(w, problems);
    }
    // Each pair of siblings is tested once: five controls give ten tests.
    for (int i = 0; i < controls.size(); ++i)
        for (int j = i + 1; j < controls.size(); ++j)
            if (controls[i]->geometry().intersects(controls[j]->geometry()))
                problems << QStringLiteral("%1 and %2 overlap").arg(nameOf(controls[i]), nameOf(controls[j]));
}

}  // namespace

QStringList fitProblems(const QWidget* window)
{
    QStringList problems;
    const QSize frame = window->frameGeometry().size();
    // A window that fills the screen by its frame has its title bar in it.
    const bool fillsTheScreen = window->screen() && window->frameGeometry() == window->screen()->availableGeometry();
    // A frame of 800 x 580 that does not fill the screen is reported, because 580 is more than
    // 568.
    if (!fillsTheScreen && (frame.width() > 800 || frame.height() > 600 - titleBar))
        problems << QStringLiteral("%1 is %2 x %3, more than 800 x 600 leaves it with a title bar")
                        .arg(nameOf(window))
                        .arg(frame.width())
                        .arg(frame.height());
    check(window, problems);
    return problems;
}

QList<QRect> placesOf(const QWidget* window, std::initializer_list<const QWidget*> controls)
{
    // The window's rectangle comes from its position and size; each control's position is mapped
    // to global coordinates.
    QList<QRect> out{QRect(window->pos(), window->size())};
    for (const QWidget* c : controls)
        out << QRect(c->mapToGlobal(QPoint(0, 0)), c->size());
    return out;
}

}  // namespace testsupport
