#include "common/ProblemList.hpp"

#include "common/Frame.hpp"
#include "common/MessageService.hpp"

#include <QAbstractListModel>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace tessivor::ui {

namespace {
constexpr int kListWidth = 640;
constexpr int kListHeight = 240;
constexpr int kGap = 8;
} // namespace

// The lines of the list, one row each: the line's text, its severity's
// icon, and the whole text as tip (a long line may run past the window).
class ProblemLineModel : public QAbstractListModel {
public:
    explicit ProblemLineModel(QObject* parent) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(lines_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) return {};
        const lang::ProblemLine& line = lines_[static_cast<std::size_t>(index.row())];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole: return qs(line.text);
        case Qt::DecorationRole:
            return QApplication::style()->standardIcon(line.severity == Severity::Error ? QStyle::SP_MessageBoxCritical
                                                                                        : QStyle::SP_MessageBoxWarning);
        default: return {};
        }
    }
    // Takes `lines`; returns whether they differ from those shown.
    bool setLines(std::vector<lang::ProblemLine> lines) {
        if (lines == lines_) return false;
        beginResetModel();
        lines_ = std::move(lines);
        endResetModel();
        return true;
    }
    const std::vector<lang::ProblemLine>& lines() const { return lines_; }

private:
    std::vector<lang::ProblemLine> lines_;
};

TFProblemList::TFProblemList(QWidget* editor, Source source, ShowRefused showRefused)
    : QDialog(editor), editor_(editor), source_(std::move(source)), showRefused_(std::move(showRefused)) {
    setObjectName(QStringLiteral("TFProblemList"));
    // A tool window of the editor: above it, usable while the editor is
    // modal, closed by Escape.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    applyFrameLook(this);

    L_Summary = new QLabel(this);
    L_Summary->setObjectName(QStringLiteral("L_Summary"));
    LB_Problems = new QListView(this);
    LB_Problems->setObjectName(QStringLiteral("LB_Problems"));
    model_ = new ProblemLineModel(this);
    LB_Problems->setModel(model_);
    LB_Problems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LB_Problems->setSelectionMode(QAbstractItemView::SingleSelection);
    LB_Problems->setIconSize(QSize(16, 16));
    // A long problem wraps onto the next lines, read whole without scrolling
    // sideways; the lines are laid out again when the list is resized.
    LB_Problems->setWordWrap(true);
    LB_Problems->setResizeMode(QListView::Adjust);
    LB_Problems->setTextElideMode(Qt::ElideNone);
    LB_Problems->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    L_Summary->setBuddy(LB_Problems);
    Btn_Close = new QPushButton(this);
    Btn_Close->setObjectName(QStringLiteral("Btn_Close"));
    // Enter belongs to the list (it activates the line), never to Close.
    Btn_Close->setAutoDefault(false);
    Btn_Close->setDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kGap, kGap, kGap, kGap);
    layout->addWidget(L_Summary);
    layout->addWidget(LB_Problems, 1);
    auto* band = new QHBoxLayout;
    band->addStretch(1);
    band->addWidget(Btn_Close);
    layout->addLayout(band);

    connect(LB_Problems, &QListView::activated, this,
            [this](const QModelIndex& index) { guarded(this, [&] { activateLine(index.row()); }); });
    connect(Btn_Close, &QPushButton::clicked, this, &QDialog::reject);
    // The list goes with its editor.
    editor_->installEventFilter(this);

    resize(kListWidth, kListHeight);
    Set_Lang();
}

void TFProblemList::Set_Lang() {
    setWindowTitle(msg(lang::kMsgProblemListTitle));
    LB_Problems->setAccessibleName(msg(lang::kMsgProblemListName));
    LB_Problems->setAccessibleDescription(msg(lang::kMsgProblemListHint));
    LB_Problems->setToolTip(msg(lang::kMsgProblemListHint));
    Btn_Close->setText(msg(lang::kMsgProblemListClose));
    Btn_Close->setToolTip(msg(lang::kMsgProblemListCloseHint));
    // The summary and the lines are worded at the next refresh.
}

const std::vector<lang::ProblemLine>& TFProblemList::lines() const { return model_->lines(); }

void TFProblemList::refresh() {
    const Problems problems = source_();
    L_Summary->setText(qs(lang::problemSummary(problems)));
    const int current = LB_Problems->currentIndex().row();
    if (!model_->setLines(lang::problemLines(problems))) return;
    // After a change the user stays at the same place of the list.
    if (model_->rowCount() > 0)
        LB_Problems->setCurrentIndex(model_->index(std::clamp(current, 0, model_->rowCount() - 1)));
}

void TFProblemList::openList() {
    refresh();
    if (!placed_) placeBesideEditor();
    show();
    raise();
    activateWindow();
    LB_Problems->setFocus(Qt::OtherFocusReason);
}

void TFProblemList::activateLine(int line) {
    if (line < 0 || line >= static_cast<int>(lines().size())) return;
    const Refusal where = lines()[static_cast<std::size_t>(line)].where;
    editor_->activateWindow();
    showRefused_(where);
}

void TFProblemList::placeBesideEditor() {
    placed_ = true;
    QScreen* screen = editor_->screen() ? editor_->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    const QRect editor = editor_->frameGeometry();
    // What the window system's frame adds: known once the list was shown;
    // until then the title bar's height is assumed where one is drawn.
    QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    if (frame.isNull() && QGuiApplication::platformName() != QLatin1String("offscreen"))
        frame.setTop(style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this));
    // The places below are of the whole window, frame included.
    const int w = std::min(kListWidth + frame.left() + frame.right(), available.width());
    const int h = std::min(kListHeight + frame.top() + frame.bottom(), available.height());
    // Beside the editor where the screen has room: at its right, at its
    // left, below it, above it; else over its lower right corner, above its
    // button band. Always on the screen.
    const QRect candidates[] = {
        {editor.right() + 1 + kGap, editor.top(), w, h},
        {editor.left() - kGap - w, editor.top(), w, h},
        {editor.right() - w, editor.bottom() + 1 + kGap, w, h},
        {editor.right() - w, editor.top() - kGap - h, w, h},
    };
    QRect place(editor.right() - w - 2 * kGap, editor.bottom() - h - 3 * kGap - 40, w, h);
    for (const QRect& c : candidates)
        if (available.contains(c)) {
            place = c;
            break;
        }
    const int x = std::clamp(place.x(), available.left(), available.right() + 1 - w);
    const int y = std::clamp(place.y(), available.top(), available.bottom() + 1 - h);
    setGeometry(QRect(x, y, w, h).marginsRemoved(frame));
}

bool TFProblemList::event(QEvent* event) {
    // Back in the list after editing: the lines follow the editor.
    if (event->type() == QEvent::WindowActivate && isVisible()) guarded(this, [this] { refresh(); });
    return QDialog::event(event);
}

bool TFProblemList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor_ && event->type() == QEvent::Hide) hide();
    return QDialog::eventFilter(watched, event);
}

TProblemsButton::TProblemsButton(QWidget* editor, TFProblemList::Source source, TFProblemList::ShowRefused showRefused,
                                 QWidget* parent)
    : QPushButton(parent), editor_(editor), source_(std::move(source)), showRefused_(std::move(showRefused)) {
    setObjectName(QStringLiteral("Btn_Show_Problems"));
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] { guarded(editor_, [this] { showList(); }); });
    Set_Lang();
}

void TProblemsButton::Set_Lang() {
    setText(msg(lang::kMsgShowProblems));
    setToolTip(msg(lang::kMsgShowProblemsHint));
    if (list_) list_->Set_Lang();
}

void TProblemsButton::showList() {
    if (!list_) list_ = new TFProblemList(editor_, source_, showRefused_);
    list_->openList();
}

} // namespace tessivor::ui
