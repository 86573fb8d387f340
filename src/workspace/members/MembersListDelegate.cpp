/*
 * Paints each row of the members list from the model's kind, title, subtitle and role, and maps
 * pointer positions onto the controls it paints. A press on a control is swallowed, and a left
 * release over one emits a revoke, remove or role-picker request carrying the row's id. All three
 * control rectangles are computed from the row rectangle alone, so paint, editorEvent and
 * placeControls agree on where each control lies. For the current row the view opens
 * createEditor's widget as a persistent editor: flat buttons laid over the painted controls by
 * placeControls, named by setEditorData, and wired to the same signals.
 */
#include "workspace/members/MembersListDelegate.h"

#include "ui/FocusRing.h"
#include "ui/Icons.h"
#include "ui/PlainText.h"
#include "ui/Style.h"
#include "ui/TextLines.h"
#include "workspace/WorkspaceRoles.h"
#include "workspace/members/MembersListModel.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QPushButton>

namespace quelm {

namespace {

using Kind = MembersListModel::Kind;

// An index without a KindRole value gives toInt() 0, which casts to Header, the first enumerator,
// so such a row gets no controls.
Kind kindOf(const QModelIndex& index) {
    return Kind(index.data(MembersListModel::KindRole).toInt());
}

// What a picker shows for a role: nothing for a role it does not offer.
QString pickerLabel(const QString& role) {
    // This is a linear scan over the offered choices. A role not among them yields an empty
    // string, so the picker draws no label and its accessible description is empty.
    for (const WorkspaceRoles::Choice& c : WorkspaceRoles::choices()) {
        if (c.value == role) {
            return c.label;
        }
    }
    return {};
}

// The half-pixel inset puts the 1-pixel antialiased pen on pixel centres, which keeps the border
// crisp and inside r. The role picker passes empty text and draws its own label and chevron on
// top.
void drawBordered(QPainter* p, const QRect& r, const QString& text, const QColor& textColor) {
    p->setPen(QPen(Style::primary(0.2), 1));
    p->setBrush(Style::primary(0.04));
    p->drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    p->setPen(textColor);
    p->setFont(Style::font(12));
    p->drawText(r, Qt::AlignCenter, text);
}

} // namespace

// This is a 24×24 square, vertically centred. For a row whose right() is 399 it spans x 367..390,
// leaving 9 pixels to the row's edge.
QRect MembersListDelegate::removeRect(const QRect& row) {
    return QRect(row.right() - 32, row.center().y() - 12, 24, 24);
}

// This is 110×22 and ends 8 pixels left of the remove button. For right() 399: the remove button
// starts at 367, so the picker spans 249..358.
QRect MembersListDelegate::rolePickerRect(const QRect& row) {
    return QRect(removeRect(row).left() - 8 - 110, row.center().y() - 11, 110, 22);
}

// This is used only on invitation rows and shares the remove button's right edge. For right() 399
// it spans 321..390.
QRect MembersListDelegate::revokeRect(const QRect& row) {
    return QRect(row.right() - 78, row.center().y() - 11, 70, 22);
}

bool MembersListDelegate::hasControls(const QModelIndex& index) {
    // The owner is never changed from here; "Owner" in another case is just another role. The
    // viewer's own rights are not checked: the service decides, and says so in the error row.
    return kindOf(index) == Kind::Member &&
           index.data(MembersListModel::MemberRoleRole).toString() != QLatin1String("owner");
}

// Headers are 30 pixels tall and members and invitations 46. The width is taken from the option,
// so a row fills the viewport.
QSize MembersListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    return {option.rect.width(), kindOf(index) == Kind::Header ? 30 : 46};
}

void MembersListDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    // Every path, including the header's early return, ends in restore(), so the fonts and pens
    // set here never carry over to the next row painted.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The text area is inset 12 pixels on the left and 4 on the right. The controls are placed
    // from the full option.rect, as editorEvent and placeControls expect.
    const QRect r = option.rect.adjusted(12, 0, -4, 0);
    const QString title = index.data(Qt::DisplayRole).toString();
    const Kind kind = kindOf(index);
    if (kind == Kind::Header) {
        p->setFont(Style::font(11, QFont::DemiBold));
        p->setPen(Style::secondary());
        p->drawText(r.adjusted(0, 8, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, title);
        p->restore();
        return;
    }
    // Headers have returned already, so only member and invitation rows get the hover tint and the
    // focus ring.
    if (option.state & QStyle::State_MouseOver) {
        p->fillRect(option.rect, Style::primary(0.03));
    }
    if (option.state & QStyle::State_HasFocus) {
        FocusRing::paint(*p, QRectF(option.rect).adjusted(2, 1, -2, -1));
    }
    const QString subtitle = index.data(MembersListModel::SubtitleRole).toString();
    const QString role = index.data(MembersListModel::MemberRoleRole).toString();

    // This is the right edge the title and subtitle may reach. Each branch below pulls it in to
    // just short of whatever it draws, so the text elides before running under a control.
    int trailing = r.right();
    if (kind == Kind::Invite) {
        const QRect revoke = revokeRect(option.rect);
        drawBordered(p, revoke, tr("Revoke"), Style::accentColor());
        trailing = revoke.left() - 8;
    } else if (hasControls(index)) {
        const QRect picker = rolePickerRect(option.rect);
        drawBordered(p, picker, QString(), Style::primary());
        p->setPen(Style::primary());
        // The label is inset 8 pixels on the left and 20 on the right, leaving the picker's last
        // 16 pixels to the chevron.
        p->drawText(picker.adjusted(8, 0, -20, 0), Qt::AlignLeft | Qt::AlignVCenter, pickerLabel(role));
        p->drawPixmap(QRect(picker.right() - 16, picker.center().y() - 5, 10, 10),
                      Icons::pixmap(QStringLiteral("chevron.up.chevron.down"), 10, Style::secondary()));
        const QRect remove = removeRect(option.rect);
        p->drawPixmap(remove.adjusted(4, 4, -4, -4),
                      Icons::pixmap(QStringLiteral("trash"), 16, Style::red()));
        trailing = picker.left() - 8;
    } else {
        // Only the owner's member row reaches this branch. Its role is shown as right-aligned
        // text, with no controls.
        const QString shown =
            role == QLatin1String("owner") ? tr("Owner") : WorkspaceRoles::capitalized(role);
        p->setFont(Style::font(13));
        p->setPen(Style::secondary());
        const int w = p->fontMetrics().horizontalAdvance(shown);
        // The text rectangle is one pixel wider than the measured advance, so rounding does not
        // clip the last glyph. The text's left edge is r.right() - 8 - w, and trailing leaves a
        // further 8-pixel gap.
        p->drawText(QRect(r.right() - 8 - w, r.top(), w + 1, r.height()), Qt::AlignVCenter | Qt::AlignRight,
                    shown);
        trailing = r.right() - 16 - w;
    }

    const QRect text(r.left(), r.top(), trailing - r.left(), r.height());
    p->setFont(Style::font(13));
    p->setPen(Style::primary());
    const QFontMetrics titleMetrics(p->font());
    // The two lines straddle the row's centre: the title's bottom sits 1 pixel above it and the
    // subtitle's top 1 pixel below. The pair stays centred whatever the two fonts' heights are.
    const QRect titleRect(text.left(), text.center().y() - titleMetrics.height() - 1, text.width(),
                          titleMetrics.height());
    p->drawText(titleRect, Qt::AlignLeft | Qt::AlignBottom, elidedLine(title, titleMetrics, text.width()));
    p->setFont(Style::font(10));
    p->setPen(Style::secondary());
    const QFontMetrics subMetrics(p->font());
    const QRect subRect(text.left(), text.center().y() + 1, text.width(), subMetrics.height());
    p->drawText(subRect, Qt::AlignLeft | Qt::AlignTop, elidedLine(subtitle, subMetrics, text.width()));
    p->restore();
}

bool MembersListDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                      const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        // A press on a control is the control's: it does not make the row current, whose
        // buttons would come up under the pointer and take the release from the list.
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        return (kindOf(index) == Kind::Invite && revokeRect(option.rect).contains(at)) ||
               (hasControls(index) &&
                (removeRect(option.rect).contains(at) || rolePickerRect(option.rect).contains(at)));
    }
    // Events other than mouse presses and releases, keys among them, get the base class's
    // handling.
    if (event->type() != QEvent::MouseButtonRelease) {
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // Right and middle releases never act and are not consumed.
    if (mouse->button() != Qt::LeftButton) {
        return false;
    }
    const QPoint at = mouse->position().toPoint();
    const QString id = index.data(MembersListModel::IdRole).toString();
    if (kindOf(index) == Kind::Invite && revokeRect(option.rect).contains(at)) {
        emit revokeRequested(id);
        return true;
    }
    if (hasControls(index)) {
        if (removeRect(option.rect).contains(at)) {
            emit removeRequested(id);
            return true;
        }
        const QRect picker = rolePickerRect(option.rect);
        if (picker.contains(at)) {
            // The anchor is in option.rect's coordinates, those of the list's viewport; the view
            // maps it to the screen through the viewport.
            emit rolePickerRequested(id, index.data(MembersListModel::MemberRoleRole).toString(), picker);
            return true;
        }
    }
    return false;
}

void MembersListDelegate::placeControls(QWidget* controls, const QRect& row) {
    // Each button lies over the control drawn for it; the rest of the row stays the list's.
    const auto place = [&](const char* name, const QRect& rect) {
        if (auto* button = controls->findChild<QWidget*>(QLatin1String(name), Qt::FindDirectChildrenOnly)) {
            button->setGeometry(rect);
        }
    };
    // The controls widget spans from the picker's left edge to the row's right edge, at full row
    // height, and each button is placed relative to it. For right() 399 the area starts at 249, so
    // the picker sits at x 0, the revoke button at 72 and the remove button at 118. Only the named
    // children that exist are moved.
    const QRect area(rolePickerRect(row).left(), row.top(), row.right() - rolePickerRect(row).left() + 1,
                     row.height());
    controls->setGeometry(area);
    const QPoint origin = area.topLeft();
    place("rolePickerButton", rolePickerRect(row).translated(-origin));
    place("removeMemberButton", removeRect(row).translated(-origin));
    place("revokeInviteButton", revokeRect(row).translated(-origin));
}

bool MembersListDelegate::hasButtons(const QModelIndex& index) {
    // An invalid index, such as a cleared current row, gets no buttons.
    return index.isValid() && (kindOf(index) == Kind::Invite || hasControls(index));
}

QWidget* MembersListDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                           const QModelIndex& index) const {
    // Headers and the owner's row get no widget.
    if (!hasButtons(index)) {
        return nullptr;
    }
    // The requests go out as from the painted controls; the buttons are the same controls.
    auto* self = const_cast<MembersListDelegate*>(this);
    // The click reads the role through the persistent index, so the picker reports the row's role
    // at the time of the click, even after reloads have moved or changed the row.
    const QPersistentModelIndex row(index);
    const QString id = index.data(MembersListModel::IdRole).toString();
    auto* controls = new QWidget(parent);
    controls->setObjectName(QStringLiteral("rowControls"));
    // Drawn beneath by paint(); each button shows only its focus ring.
    const auto button = [controls](const char* name) {
        auto* b = new QPushButton(controls);
        b->setObjectName(QLatin1String(name));
        b->setFlat(true);
        b->setAutoDefault(false);
        return b;
    };
    if (kindOf(index) == Kind::Invite) {
        connect(button("revokeInviteButton"), &QPushButton::clicked, self,
                [self, id] { emit self->revokeRequested(id); });
        return controls;
    }
    QPushButton* picker = button("rolePickerButton");
    // The picker's geometry is relative to the controls widget; adding the widget's position,
    // within the parent the view passed in, gives the same viewport rectangle that editorEvent
    // reports.
    connect(picker, &QPushButton::clicked, self, [self, id, row, controls, picker] {
        emit self->rolePickerRequested(id, row.data(MembersListModel::MemberRoleRole).toString(),
                                       picker->geometry().translated(controls->pos()));
    });
    QPushButton* remove = button("removeMemberButton");
    remove->setToolTip(tr("Remove"));
    connect(remove, &QPushButton::clicked, self, [self, id] { emit self->removeRequested(id); });
    return controls;
}

void MembersListDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    // One function serves both kinds of widget: each findChild finds nothing where a button is
    // absent. The view calls this again on dataChanged, so the names follow a renamed person or a
    // changed role.
    const QString who = PlainText::name(index.data(Qt::DisplayRole).toString());
    if (auto* revoke = editor->findChild<QPushButton*>(QStringLiteral("revokeInviteButton"))) {
        revoke->setAccessibleName(tr("Revoke invitation for %1").arg(who));
    }
    if (auto* picker = editor->findChild<QPushButton*>(QStringLiteral("rolePickerButton"))) {
        picker->setAccessibleName(tr("Role of %1").arg(who));
        picker->setAccessibleDescription(
            pickerLabel(index.data(MembersListModel::MemberRoleRole).toString()));
    }
    if (auto* remove = editor->findChild<QPushButton*>(QStringLiteral("removeMemberButton"))) {
        remove->setAccessibleName(tr("Remove %1").arg(who));
    }
}

// The buttons edit nothing: their requests go out as signals, so closing the editor writes nothing
// back to the model.
void MembersListDelegate::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const {}

void MembersListDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                               const QModelIndex&) const {
    // Called as the list scrolls and lays out, so the buttons stay over their row's painted
    // controls.
    placeControls(editor, option.rect);
}

bool MembersListDelegate::eventFilter(QObject*, QEvent*) {
    // The row's buttons are no editor: the base class would take the keys they leave, Tab and
    // Return among them, as an editor's and move the list on.
    return false;
}

} // namespace quelm
