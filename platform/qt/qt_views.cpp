/*
 * Shows the forms model's controls as Qt widgets, with data flowing from the model to the widget.
 * MakeView picks the widget class for a control once, and UpdateView then copies the control's
 * current state into that widget each time it is called, casting on the strength of MakeView's
 * choice. Lists, texts, grid cells and pictures are compared first and replaced only when they
 * differ. Shapes, lines and the boxes on a picture box are not copied: their widgets read the
 * model while painting, guarded by a life token.
 */
#include "platform/qt/qt_views.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableWidget>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "platform/controls/check_box.h"
#include "platform/controls/combo_box.h"
#include "platform/controls/command_button.h"
#include "platform/controls/flex_grid.h"
#include "platform/controls/frame.h"
#include "platform/controls/image.h"
#include "platform/controls/label.h"
#include "platform/controls/line.h"
#include "platform/controls/list_box.h"
#include "platform/controls/list_control.h"
#include "platform/controls/option_button.h"
#include "platform/controls/picture_box.h"
#include "platform/controls/shape.h"
#include "platform/controls/text_box.h"
#include "runtime/paths.h"

namespace velto::platform::qt {

namespace {

QString Q(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Model texts use CR LF line ends; Qt's use LF.
QString QLines(std::string_view text) {
  // CR LF pairs must go first: replacing single CRs before them would turn each pair into two line
  // ends. What is left after that is a lone CR, which also becomes one LF.
  QString s = Q(text);
  s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return s;
}

// A label's caption as Qt draws it: "&&" is one "&" and "&x" shows x
// underlined, the label's access key. A caption without "&" stays plain text.
void SetLabelText(QLabel& label, std::string_view caption) {
  if (caption.find('&') == std::string_view::npos) {
    label.setTextFormat(Qt::PlainText);
    label.setText(QLines(caption));
    return;
  }
  // Escaping comes before the line ends are replaced, or the inserted <br> tags would be escaped
  // too and show up as text.
  auto html = [](std::string_view plain) {
    return QLines(plain).toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"));
  };
  // Rich text would otherwise collapse runs of spaces, which a plain caption keeps.
  QString out = QLatin1String("<span style=\"white-space:pre-wrap\">");
  std::size_t start = 0;
  // Each "&" flushes the text before it and consumes the character after it. "&Save" gives an
  // underlined S and then "ave"; "A&&B" gives "A", one "&" and "B". A single "&" at the very end
  // is dropped.
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    out += html(caption.substr(start, i - start));
    if (i + 1 < caption.size() && caption[i + 1] != '&') {
      out += QLatin1String("<u>") + html(caption.substr(i + 1, 1)) + QLatin1String("</u>");
    } else if (i + 1 < caption.size()) {
      out += QLatin1String("&amp;");
    }
    ++i;
    start = i + 1;
  }
  // After a trailing "&", start is one past the caption's size, where substr would throw; the test
  // keeps that case out.
  if (start < caption.size()) out += html(caption.substr(start));
  out += QLatin1String("</span>");
  label.setTextFormat(Qt::RichText);
  label.setText(out);
}

// Text alignment: 0 left, 1 right, 2 centre.
Qt::Alignment AlignmentOf(std::int16_t a) {
  switch (a) {
    case 1:
      return Qt::AlignRight | Qt::AlignTop;
    case 2:
      return Qt::AlignHCenter | Qt::AlignTop;
    default:
      return Qt::AlignLeft | Qt::AlignTop;
  }
}

// The system colours the toolkit starts its controls with.
QColor SystemColor(std::uint32_t index) {
  // Indexes not listed here come out as a mid grey, so an unknown system colour still gives a
  // valid QColor.
  switch (index) {
    case 5:  // window
      return QColor(255, 255, 255);
    case 8:  // window text
    case 18:  // button text
      return QColor(0, 0, 0);
    case 15:  // button face
      return QColor(212, 208, 200);
    default:
      return QColor(128, 128, 128);
  }
}

// Shapes and lines draw themselves from the model.
class ShapeView : public QWidget {
 public:
  // The shape is held by plain pointer, so paintEvent must check the life token before reading it;
  // once the token has expired the widget paints nothing. Mouse events pass through to whatever
  // lies beneath.
  ShapeView(Shape& shape, QWidget* parent) : QWidget(parent), shape_(&shape), life_(shape.LifeToken()) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (life_.expired()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Shape& s = *shape_;
    QPen pen(ToQColor(s.BorderColor()));
    pen.setWidth(std::max<int>(1, s.BorderWidth()));
    if (s.BorderStyle() == 0) pen = Qt::NoPen;
    p.setPen(pen);
    // A fill style of 0 wins over the background: BackColor is used only when there is no such
    // fill and BackStyle is 1. In the remaining case the inside stays unpainted.
    if (s.FillStyle() == 0) {
      p.setBrush(ToQColor(s.FillColor()));
    } else if (s.BackStyle() == 1) {
      p.setBrush(ToQColor(s.BackColor()));
    } else {
      p.setBrush(Qt::NoBrush);
    }
    // The half-pixel inset puts a one-pixel antialiased outline on pixel centres, so it is sharp
    // and not cut off at the widget's edge.
    QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal side = std::min(r.width(), r.height());
    // The largest centred square, for kinds 1, 3 and 5. A widget of 100 by 50 gives r a size of 99
    // by 49, so side is 49 and the square starts at x = 50 - 24.5 = 25.5.
    QRectF square(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
    switch (s.ShapeKind()) {
      case 1:
        p.drawRect(square);
        break;
      case 2:
        p.drawEllipse(r);
        break;
      case 3:
        p.drawEllipse(square);
        break;
      case 4:
        p.drawRoundedRect(r, 8, 8);
        break;
      case 5:
        p.drawRoundedRect(square, 8, 8);
        break;
      default:
        p.drawRect(r);
    }
  }

 private:
  Shape* shape_;
  std::weak_ptr<int> life_;
};

class LineView : public QWidget {
 public:
  LineView(Line& line, QWidget* parent) : QWidget(parent), line_(&line), life_(line.LifeToken()) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  // The rectangle (in pixels of the container) that holds the line.
  static QRect Bounds(const Line& l) {
    // The margin of one pen width leaves room for the line's thickness and keeps a horizontal or
    // vertical line from getting a rectangle too thin to hold it. A line from pixel (10, 20) to
    // (110, 20) with width 2 gives corners (8, 18) and (112, 22).
    const int w = std::max<int>(1, l.BorderWidth());
    QRect r(QPoint(Pixels(std::min(l.X1(), l.X2())), Pixels(std::min(l.Y1(), l.Y2()))),
            QPoint(Pixels(std::max(l.X1(), l.X2())), Pixels(std::max(l.Y1(), l.Y2()))));
    return r.adjusted(-w, -w, w, w);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (life_.expired()) return;
    const Line& l = *line_;
    QPainter p(this);
    QPen pen(ToQColor(l.BorderColor()));
    pen.setWidth(std::max<int>(1, l.BorderWidth()));
    p.setPen(pen);
    // UpdateView places the widget at this same rectangle, so subtracting its corner turns
    // container coordinates into the widget's own. The two must go on using Bounds alike, or the
    // line is drawn shifted or clipped.
    const QPoint origin = Bounds(l).topLeft();
    p.drawLine(QPoint(Pixels(l.X1()), Pixels(l.Y1())) - origin,
               QPoint(Pixels(l.X2()), Pixels(l.Y2())) - origin);
  }

 private:
  Line* line_;
  std::weak_ptr<int> life_;
};

// A picture box: its picture, then the filled boxes drawn on it since the
// last Cls, in drawing order, inside its border.
class PictureBoxView : public QLabel {
 public:
  PictureBoxView(PictureBox& box, QWidget* parent) : QLabel(parent), box_(&box), life_(box.LifeToken()) {}

 protected:
  void paintEvent(QPaintEvent* event) override {
    // The label paints its frame and picture first, so that the boxes land on top of the picture.
    QLabel::paintEvent(event);
    if (life_.expired() || box_->Boxes().empty()) return;
    QPainter p(this);
    const QRect inside = contentsRect();
    p.setClipRect(inside);
    for (const PictureBox::FilledBox& b : box_->Boxes()) {
      // The corners may come in either order, so they are sorted before the size is taken. The far
      // edge is exclusive: a box whose two edges round to the same pixel draws nothing.
      const int left = Pixels(std::min(b.x1, b.x2)), right = Pixels(std::max(b.x1, b.x2));
      const int top = Pixels(std::min(b.y1, b.y2)), bottom = Pixels(std::max(b.y1, b.y2));
      p.fillRect(QRect(inside.left() + left, inside.top() + top, right - left, bottom - top), ToQColor(b.color));
    }
  }

 private:
  PictureBox* box_;
  std::weak_ptr<int> life_;
};

// The program's own stock icons, "velto-icon:" and a name, are the style's
// message box icons at the control's size.
constexpr std::string_view kStockIconPrefix = "velto-icon:";

// An unknown name gives a null pixmap. A widget that has no size yet gets an icon of 32 by 32.
QPixmap StockIcon(std::string_view name, const QWidget& on) {
  static const std::pair<std::string_view, QStyle::StandardPixmap> kIcons[] = {
      {"stop", QStyle::SP_MessageBoxCritical},
      {"question", QStyle::SP_MessageBoxQuestion},
      {"exclamation", QStyle::SP_MessageBoxWarning},
      {"information", QStyle::SP_MessageBoxInformation},
  };
  for (const auto& [n, kind] : kIcons) {
    if (n != name) continue;
    const QSize size = on.size().isEmpty() ? QSize(32, 32) : on.size();
    return on.style()->standardIcon(kind, nullptr, &on).pixmap(size);
  }
  return {};
}

// The label remembers what it shows in a dynamic property, so repeated updates neither load the
// file nor render the icon again. The label must already have its final size when this is called,
// because a stock icon's key includes it, as in "velto-icon:stop@32x32".
void ShowPicture(QLabel& label, const Picture& picture, bool stretch) {
  const bool stock = picture.path.rfind(kStockIconPrefix, 0) == 0;
  // A stock icon is drawn afresh when the control's size changes.
  QString key = Q(picture.path);
  if (stock) key += QString("@%1x%2").arg(label.width()).arg(label.height());
  if (label.property("velto_picture").toString() == key) return;
  label.setProperty("velto_picture", key);
  // A picture without a handle empties the label. The key is already stored by then, so the next
  // update with the same key returns early.
  if (picture.handle == 0) {
    label.clear();
    return;
  }
  if (stock) {
    label.setPixmap(StockIcon(std::string_view(picture.path).substr(kStockIconPrefix.size()), label));
    label.setScaledContents(false);
    return;
  }
  label.setPixmap(QPixmap(QString::fromStdString(runtime::ToNative(picture.path))));
  label.setScaledContents(stretch);
}

// Items are replaced only when they differ, so a redraw of a long list that
// did not change costs a comparison.
template <class View>
void SyncItems(View& view, const ListControl& list) {
  const int count = list.ListCount();
  // Unequal counts skip the loop altogether, which also keeps itemText from being asked for a row
  // the view does not have. The first differing text ends the comparison.
  bool same = view.count() == count;
  for (int i = 0; same && i < count; ++i) {
    same = view.itemText(i) == Q(list.List(i));
  }
  if (same) return;
  QStringList items;
  items.reserve(count);
  for (int i = 0; i < count; ++i) items.push_back(Q(list.List(i)));
  // Clearing also loses the view's selection and current item, so callers must set those again
  // after this function.
  view.clear();
  view.addItems(items);
}

// QListWidget names its item texts differently from QComboBox.
struct ListWidgetItems {
  QListWidget& w;
  int count() const { return w.count(); }
  QString itemText(int i) const { return w.item(i)->text(); }
  void clear() { w.clear(); }
  void addItems(const QStringList& items) { w.addItems(items); }
};

// Items come first, since replacing them drops the selection; then the selection mode, since
// single selection would not let several rows stay selected; then the selected rows, the current
// row and the scroll position.
void UpdateList(ListBox& list, QListWidget& view) {
  ListWidgetItems items{view};
  SyncItems(items, list);
  switch (list.MultiSelect()) {
    case 1:
      view.setSelectionMode(QAbstractItemView::MultiSelection);
      break;
    case 2:
      view.setSelectionMode(QAbstractItemView::ExtendedSelection);
      break;
    default:
      view.setSelectionMode(QAbstractItemView::SingleSelection);
  }
  for (int i = 0; i < list.ListCount(); ++i) {
    const bool selected = list.Selected(i);
    if (view.item(i)->isSelected() != selected) view.item(i)->setSelected(selected);
  }
  if (list.ListIndex() >= 0) {
    // NoUpdate moves the current row without touching the selection just set. With a ListIndex
    // below 0 the view keeps its current row.
    view.setCurrentRow(list.ListIndex(), QItemSelectionModel::NoUpdate);
  }
  // An empty list fails this test, so item() is not asked for a row past the end.
  if (list.TopIndex() < view.count()) {
    view.scrollToItem(view.item(list.TopIndex()), QAbstractItemView::PositionAtTop);
  }
}

// The order matters: an edit field must exist before text can be put in it, and choosing an index
// writes that item's text there, so the model's own text goes in last. Style 2 is a pure drop-down
// list and gets no edit field.
void UpdateCombo(ComboBox& combo, QComboBox& view) {
  SyncItems(view, combo);
  view.setEditable(combo.Style() != 2);
  view.setCurrentIndex(combo.ListIndex());
  if (view.isEditable() && view.currentText() != Q(combo.Text())) view.setEditText(Q(combo.Text()));
}

// The widget's class tells a one-line box from a multi-line one, as MakeView chose it. Text is set
// only when it differs, because setting it resets the cursor and the undo history.
void UpdateText(TextBox& text, QWidget& view) {
  if (auto* edit = qobject_cast<QLineEdit*>(&view)) {
    edit->setEchoMode(text.PasswordChar().empty() ? QLineEdit::Normal : QLineEdit::Password);
    edit->setReadOnly(text.Locked());
    // A MaxLength of 0 means no limit in the model and becomes 32767, QLineEdit's own default. It
    // is set before the text, which Qt cuts to the limit.
    edit->setMaxLength(text.MaxLength() > 0 ? text.MaxLength() : 32767);
    edit->setAlignment(AlignmentOf(text.Alignment()) & Qt::AlignHorizontal_Mask);
    if (edit->text() != Q(text.Text())) edit->setText(Q(text.Text()));
    // The selection follows the text because setText moves the cursor to the end. Without a
    // selected range, SelStart is just the cursor's place.
    if (text.SelLength() > 0) {
      edit->setSelection(text.SelStart(), text.SelLength());
    } else {
      edit->setCursorPosition(text.SelStart());
    }
    return;
  }
  auto* edit = static_cast<QPlainTextEdit*>(&view);
  edit->setReadOnly(text.Locked());
  // toPlainText gives LF line ends, so the model's text is converted before the comparison;
  // otherwise a text with CR LF would differ on every update and be set again.
  const QString wanted = QLines(text.Text());
  if (edit->toPlainText() != wanted) edit->setPlainText(wanted);
}

// A grid column's alignment: 0-8 left/centre/right by top/centre/bottom,
// 9 (general) text left and numbers right, both centred vertically.
Qt::Alignment CellAlignment(std::int16_t code, const QString& text) {
  // Codes outside 0 to 8 all take the general rule, which also keeps the array indexes below in
  // range. "12.50" goes right; "12 m" and an empty cell go left.
  if (code < 0 || code > 8) {
    bool number = false;
    text.toDouble(&number);
    return (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
  }
  static const Qt::Alignment across[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
  static const Qt::Alignment down[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
  // The code counts down first and then across: 7 gives 7 / 3 = 2, right, and 7 % 3 = 1, centred
  // vertically.
  return across[code / 3] | down[code % 3];
}

// Brings size, cells, selection and scroll position in line with the model, in that order, since
// the later steps need the rows, columns and items to exist. Every cell is visited on each call.
void UpdateGrid(FlexGrid& grid, QTableWidget& view) {
  view.setRowCount(grid.Rows());
  view.setColumnCount(grid.Cols());
  view.setShowGrid(grid.GridLines());
  const QColor fixed(212, 208, 200);
  for (int c = 0; c < grid.Cols(); ++c) view.setColumnWidth(c, Pixels(grid.ColWidth(c)));
  for (int r = 0; r < grid.Rows(); ++r) {
    view.setRowHeight(r, Pixels(grid.RowHeight(r)));
    for (int c = 0; c < grid.Cols(); ++c) {
      QTableWidgetItem* item = view.item(r, c);
      // QTableWidget has no item for a cell until one is set, so new cells get theirs here and the
      // table takes ownership. The flags leave out editing, so the user cannot type into a cell
      // directly.
      if (item == nullptr) {
        item = new QTableWidgetItem();
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        view.setItem(r, c, item);
      }
      const QString text = Q(grid.TextMatrix(r, c));
      if (item->text() != text) item->setText(text);
      const bool is_fixed = r < grid.FixedRows() || c < grid.FixedCols();
      // An empty brush takes a cell back to the view's normal background, needed when it was fixed
      // before and no longer is.
      item->setBackground(is_fixed ? QBrush(fixed) : QBrush());
      item->setTextAlignment(is_fixed ? CellAlignment(grid.FixedAlignment(c), text)
                                      : CellAlignment(grid.ColAlignment(c), text));
    }
  }
  // setRangeSelected adds to what is selected already, so the old range must go first. Row and
  // RowSel may stand in either order: Row 5 with RowSel 2 selects rows 2 to 5.
  view.clearSelection();
  if (grid.Rows() > 0 && grid.Cols() > 0) {
    const int top = std::min(grid.Row(), grid.RowSel()), bottom = std::max(grid.Row(), grid.RowSel());
    const int left = std::min(grid.Col(), grid.ColSel()), right = std::max(grid.Col(), grid.ColSel());
    view.setRangeSelected(QTableWidgetSelectionRange(top, left, bottom, right), true);
    // A top-left cell outside the table has no item, and the scroll position is then left alone.
    if (QTableWidgetItem* first = view.item(grid.TopRow(), grid.LeftCol())) {
      view.scrollToItem(first, QAbstractItemView::PositionAtTop);
    }
  }
}

}  // namespace

// A control's BackColor until it is set: the system's button face.
constexpr std::int32_t kDefaultBackColor = static_cast<std::int32_t>(0x8000000Fu);

// Rounds to the nearest pixel, halves away from zero. Positions and sizes are rounded separately.
int Pixels(double twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixelF)); }

// With the top bit set, the low byte is an index into the system colours: 0x8000000F gives index
// 15, the button face. Otherwise the bytes from the lowest up are red, green and blue, so
// 0x00FF8000 is red 0, green 128 and blue 255.
QColor ToQColor(std::int32_t color) {
  const auto value = static_cast<std::uint32_t>(color);
  if ((value & 0x80000000u) != 0) return SystemColor(value & 0xFFu);
  return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>((value >> 16) & 0xFF));
}

// The size is taken as points, not pixels, so the height on screen depends on the display's
// resolution.
QFont ToQFont(const Font& font) {
  QFont f(QString::fromStdString(font.name));
  f.setPointSizeF(font.size);
  f.setBold(font.bold);
  f.setItalic(font.italic);
  f.setUnderline(font.underline);
  f.setStrikeOut(font.strikethrough);
  return f;
}

// Creates the widget without any of the control's content apart from its name; UpdateView must
// follow to place and fill it. The parent owns the result. A control of a kind not listed gives
// nullptr, which callers must check before using the view. MultiLine is read only here, so
// changing it later does not change the widget's class.
QWidget* MakeView(Control& control, QWidget* parent) {
  QWidget* view = nullptr;
  if (dynamic_cast<Label*>(&control) != nullptr) {
    view = new QLabel(parent);
  } else if (auto* text = dynamic_cast<TextBox*>(&control)) {
    view = text->MultiLine() ? static_cast<QWidget*>(new QPlainTextEdit(parent))
                             : static_cast<QWidget*>(new QLineEdit(parent));
  } else if (dynamic_cast<ListBox*>(&control) != nullptr) {
    view = new QListWidget(parent);
  } else if (dynamic_cast<ComboBox*>(&control) != nullptr) {
    view = new QComboBox(parent);
  } else if (dynamic_cast<CheckBox*>(&control) != nullptr) {
    auto* box = new QCheckBox(parent);
    // The third state is what UpdateView shows for a Value of 2.
    box->setTristate(true);
    view = box;
  } else if (dynamic_cast<OptionButton*>(&control) != nullptr) {
    auto* option = new QRadioButton(parent);
    // Left on, Qt would uncheck sibling buttons by itself, beside the model's own bookkeeping.
    option->setAutoExclusive(false);  // the model clears the others
    view = option;
  } else if (dynamic_cast<Frame*>(&control) != nullptr) {
    view = new QGroupBox(parent);
  } else if (dynamic_cast<CommandButton*>(&control) != nullptr) {
    auto* button = new QPushButton(parent);
    // In a dialog, an auto-default button becomes the default one when it gets the focus; with
    // this off, the model's Default property decides.
    button->setAutoDefault(false);
    view = button;
  } else if (auto* box = dynamic_cast<PictureBox*>(&control)) {
    view = new PictureBoxView(*box, parent);
  } else if (dynamic_cast<Image*>(&control) != nullptr) {
    view = new QLabel(parent);
  } else if (auto* shape = dynamic_cast<Shape*>(&control)) {
    view = new ShapeView(*shape, parent);
  } else if (auto* line = dynamic_cast<Line*>(&control)) {
    view = new LineView(*line, parent);
  } else if (dynamic_cast<FlexGrid*>(&control) != nullptr) {
    auto* grid = new QTableWidget(parent);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    view = grid;
  }
  if (view != nullptr) view->setObjectName(QString::fromStdString(control.Name()));
  return view;
}

// The view must be the one MakeView made for this control, since the casts below are not checked.
// The geometry is set before the content because ShowPicture measures the label to size a stock
// icon.
void UpdateView(Control& control, QWidget& view) {
  if (auto* line = dynamic_cast<Line*>(&control)) {
    view.setGeometry(LineView::Bounds(*line));
  } else {
    view.setGeometry(Pixels(control.Left()), Pixels(control.Top()), Pixels(control.Width()),
                     Pixels(control.Height()));
  }
  // Each shared property is read only if the control declares that it has it. A control without
  // the visible capability is always shown.
  if (control.Has(kCapFont)) view.setFont(ToQFont(control.GetFont()));
  if (control.Has(kCapEnabled)) view.setEnabled(control.Enabled());
  if (control.Has(kCapToolTip)) view.setToolTip(Q(control.ToolTipText()));
  view.setVisible(!control.Has(kCapVisible) || control.Visible());

  if (auto* c = dynamic_cast<Label*>(&control)) {
    auto& label = static_cast<QLabel&>(view);
    // A label given a colour of its own (the set window's counters) fills
    // with it; one left at the default, or made transparent, shows what lies
    // behind it.
    const bool own_colour = c->BackColor() != kDefaultBackColor && c->BackStyle() != 0;
    QPalette palette = label.palette();
    palette.setColor(QPalette::Window, ToQColor(c->BackColor()));
    palette.setColor(QPalette::WindowText, ToQColor(c->ForeColor()));
    label.setPalette(palette);
    label.setAutoFillBackground(own_colour);
    SetLabelText(label, c->Caption());
    label.setWordWrap(c->WordWrap());
    label.setAlignment(AlignmentOf(c->Alignment()));
    label.setFrameStyle(c->BorderStyle() == 1 ? QFrame::Panel | QFrame::Sunken : QFrame::NoFrame);
  } else if (auto* c = dynamic_cast<TextBox*>(&control)) {
    UpdateText(*c, view);
  } else if (auto* c = dynamic_cast<ListBox*>(&control)) {
    // Writing the model's state would make the view emit its change signals as if the user had
    // acted; they stay blocked until the end of this branch. The combo box and the grid do the
    // same.
    QSignalBlocker block(&view);
    UpdateList(*c, static_cast<QListWidget&>(view));
  } else if (auto* c = dynamic_cast<ComboBox*>(&control)) {
    QSignalBlocker block(&view);
    UpdateCombo(*c, static_cast<QComboBox&>(view));
  } else if (auto* c = dynamic_cast<CheckBox*>(&control)) {
    auto& box = static_cast<QCheckBox&>(view);
    box.setText(Q(c->Caption()));
    box.setCheckState(c->Value() == 1 ? Qt::Checked
                                      : (c->Value() == 2 ? Qt::PartiallyChecked : Qt::Unchecked));
  } else if (auto* c = dynamic_cast<OptionButton*>(&control)) {
    auto& option = static_cast<QRadioButton&>(view);
    option.setText(Q(c->Caption()));
    option.setChecked(c->Value());
  } else if (auto* c = dynamic_cast<Frame*>(&control)) {
    static_cast<QGroupBox&>(view).setTitle(Q(c->Caption()));
  } else if (auto* c = dynamic_cast<CommandButton*>(&control)) {
    auto& button = static_cast<QPushButton&>(view);
    button.setText(Q(c->Caption()));
    button.setDefault(c->Default());
  } else if (auto* c = dynamic_cast<PictureBox*>(&control)) {
    auto& label = static_cast<QLabel&>(view);
    label.setFrameStyle(c->BorderStyle() == 1 ? QFrame::Panel | QFrame::Sunken : QFrame::NoFrame);
    label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A picture box shows its picture at its natural size from the top left corner, while an image
    // control passes on its Stretch setting.
    ShowPicture(label, c->GetPicture(), false);
  } else if (auto* c = dynamic_cast<Image*>(&control)) {
    ShowPicture(static_cast<QLabel&>(view), c->GetPicture(), c->Stretch());
  } else if (auto* c = dynamic_cast<FlexGrid*>(&control)) {
    QSignalBlocker block(&view);
    UpdateGrid(*c, static_cast<QTableWidget&>(view));
  }
  // Shapes, lines and drawn boxes are read from the model only while painting, so a change of
  // colour or style alone alters nothing Qt would notice. This asks for the repaint.
  view.update();
}

}  // namespace velto::platform::qt
