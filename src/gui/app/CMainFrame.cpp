/*
 * Builds the main window from the menu table and the tool-window list. Each menu item becomes one
 * QAction, keyed by command id and shared by its menu item and toolbar button. Commands the frame
 * does not handle itself go through OnToolCommand to one of three places: the find dialog, a
 * converter factory, or a single-instance tool window whose DialogSlot holds the open dialog. A
 * command is enabled only while a factory can create its window, and SetToolWindow and
 * SetConverter recompute that. An application-wide event filter keeps the lock-key panes current
 * on X11.
 */
#include "gui/app/CMainFrame.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>

#include "gui/app/CAboutDlg.h"
#include "gui/app/CVantleView.h"
#include "gui/app/Commands.h"
#include "gui/app/ShellGlobals.h"
#include "gui/app/ToolbarImages.h"
#include "gui/platform/WindowPlacement.h"
#include "gui/app/FindThread.h"

namespace vantle {

namespace {

// The commands the frame carries out itself; every other command of the menu opens a tool window.
constexpr std::array kFrameCommands = {cmd::kFileOpen, cmd::kAppExit, cmd::kAppAbout, cmd::kViewToolBar,
                                       cmd::kViewStatusBar};

// Object names take the form "id<number>": command 32773 gives "id32773", so widgets can be looked
// up by their command id.
QString IdName(int id) { return QStringLiteral("id%1").arg(id); }

}  // namespace

CMainFrame::CMainFrame() : finder_(std::make_unique<FindThread>()) {
    setObjectName(QStringLiteral("mainFrame"));
    setWindowTitle(QString::fromUtf8(kMainTitle));
    setMinimumSize(kMinimumSize);
    setAcceptDrops(true);
    // The list's order becomes the reload order. An entry with only a converter factory stays out
    // of toolWindows_, so it never reloads and opens a fresh dialog per command.
    for (const ToolWindowEntry& entry : ToolWindowList()) {
        if (entry.window.create || entry.window.reload) toolWindows_.emplace_back(entry.command, entry.window);
        if (entry.converter.create) converters_[entry.command] = entry.converter;
    }

    // The order matters. The menus, toolbar and status bar look their actions up by id, and
    // UpdateCommandStates walks toolCommands_; CreateActions fills both.
    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    UpdateCommandStates();
    // Installed on the whole application, so key presses in any widget reach eventFilter and
    // refresh the lock panes.
    qApp->installEventFilter(this);
    Shell().MainFrame = this;
}

CMainFrame::~CMainFrame() {
    // A search still running uses the structure page, which goes with the frame's children.
    finder_->Stop();
    qApp->removeEventFilter(this);
    // The global pointer is cleared only while a shell exists and still names this frame, so a
    // newer frame registered since is left alone.
    if (HasShell() && Shell().MainFrame == this) Shell().MainFrame = nullptr;
}

// nullptr while there is no central widget or it is not a CVantleView; every caller here checks
// for that.
CVantleView* CMainFrame::View() const { return qobject_cast<CVantleView*>(centralWidget()); }

QAction* CMainFrame::Action(int id) const {
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

void CMainFrame::CreateActions() {
    // A std::function lets the lambda call itself for submenus. Separators create no action.
    std::function<void(std::span<const MenuEntry>)> collect = [&](std::span<const MenuEntry> entries) {
        for (const MenuEntry& entry : entries) {
            if (entry.IsSubmenu()) {
                collect(entry.submenu);
            } else if (!entry.IsSeparator()) {
                auto* action = new QAction(QString::fromUtf8(entry.text), this);
                action->setObjectName(IdName(entry.id));
                if (const char* prompt = CommandPromptString(entry.id)) {
                    // The prompt's text before the newline becomes the status tip and the text
                    // after it the tooltip. If there is no newline, value(1) yields an empty
                    // tooltip.
                    const QStringList parts = QString::fromUtf8(prompt).split(QLatin1Char('\n'));
                    action->setStatusTip(parts.value(0));
                    action->setToolTip(parts.value(1));
                }
                actions_[entry.id] = action;
            }
        }
    };
    collect(MainMenu());

    // These ids must appear in MainMenu. Otherwise Action returns nullptr and these calls
    // dereference it.
    Action(cmd::kFileOpen)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(Action(cmd::kFileOpen), &QAction::triggered, this, [this] {
        if (CVantleView* view = View()) view->OpenFileFromMenu();
    });
    connect(Action(cmd::kAppExit), &QAction::triggered, this, &QWidget::close);
    connect(Action(cmd::kAppAbout), &QAction::triggered, this, [this] { CAboutDlg::Run(this); });
    // Every action outside kFrameCommands counts as a tool command. Walking the map makes
    // toolCommands_ ascend by id.
    for (const auto& [id, action] : actions_) {
        if (std::find(kFrameCommands.begin(), kFrameCommands.end(), id) != kFrameCommands.end()) continue;
        toolCommands_.push_back(id);
        connect(action, &QAction::triggered, this, [this, command = id] { OnToolCommand(command); });
    }
}

// The find command is checked first. A converter is used only when its factory can create;
// anything else is taken as a single-instance window kind.
void CMainFrame::OnToolCommand(int command) {
    if (command == cmd::kFind) {
        OnFind();
    } else if (auto it = converters_.find(command); it != converters_.end() && it->second.create) {
        OpenConverter(command);
    } else {
        OpenToolWindow(DialogKind{command});
    }
}

void CMainFrame::CreateMenus() {
    std::function<void(QMenu*, std::span<const MenuEntry>)> fill = [&](QMenu* menu, std::span<const MenuEntry> entries) {
        for (const MenuEntry& entry : entries) {
            if (entry.IsSeparator()) {
                menu->addSeparator();
            } else if (entry.IsSubmenu()) {
                fill(menu->addMenu(QString::fromUtf8(entry.text)), entry.submenu);
            } else {
                menu->addAction(Action(entry.id));
            }
        }
    };
    // Each top-level entry is taken as a submenu, and its children fill the menu bar's menu.
    for (const MenuEntry& top : MainMenu()) fill(menuBar()->addMenu(QString::fromUtf8(top.text)), top.submenu);
}

void CMainFrame::CreateToolBar() {
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName(IdName(cmd::kViewToolBar));
    // The name the toolbar goes by in the frame's right-click menu.
    toolBar_->setWindowTitle(QStringLiteral("工具栏"));
    toolBar_->setMovable(true);
    toolBar_->setAllowedAreas(Qt::AllToolBarAreas);
    toolBar_->setIconSize(kToolbarImageSize);
    toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // An id of 0 marks a separator. The icon is set on the shared action, so the menu item shows
    // it too.
    for (int id : ToolBarCommands()) {
        if (id == 0) {
            toolBar_->addSeparator();
        } else {
            QAction* action = Action(id);
            action->setIcon(ToolbarImage(id));
            toolBar_->addAction(action);
        }
    }
    addToolBar(Qt::TopToolBarArea, toolBar_);

    QAction* showToolBar = Action(cmd::kViewToolBar);
    showToolBar->setCheckable(true);
    showToolBar->setChecked(true);
    connect(showToolBar, &QAction::toggled, toolBar_, &QToolBar::setVisible);
    // Setting the check emits toggled, which calls setVisible with the state the toolbar already
    // has, so no loop follows.
    connect(toolBar_, &QToolBar::visibilityChanged, showToolBar, [this, showToolBar](bool) {
        // Follows the toolbar's own state (hidden or closed as a floating window).
        showToolBar->setChecked(!toolBar_->isHidden());
    });
}

void CMainFrame::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(IdName(cmd::kViewStatusBar));
    auto* prompt = new QLabel(QString::fromUtf8(kIdlePrompt), bar);
    prompt->setObjectName(QStringLiteral("promptPane"));
    bar->addWidget(prompt, 1);

    findCountPane_ = new QLabel(QString::fromUtf8(kFindCountIdle), bar);
    findCountPane_->setObjectName(IdName(cmd::kFindCountPane));
    // 75 pixels at least, wider for a count that needs more ("查找: [1/65535]").
    findCountPane_->setMinimumWidth(kFindCountPaneWidth);
    findCountPane_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    bar->addPermanentWidget(findCountPane_);

    // Each pane is as wide as its longest label plus 8 pixels, so lighting up "SCRL" or "CAP" does
    // not shift the neighbouring panes.
    auto lockPane = [bar](const char* name, const char* widest) {
        auto* pane = new QLabel(bar);
        pane->setObjectName(QString::fromLatin1(name));
        pane->setAlignment(Qt::AlignCenter);
        pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(QString::fromLatin1(widest)) + 8);
        bar->addPermanentWidget(pane);
        return pane;
    };
    capsPane_ = lockPane("capsLockPane", "CAP");
    numPane_ = lockPane("numLockPane", "NUM");
    scrollPane_ = lockPane("scrollLockPane", "SCRL");

    QAction* showStatusBar = Action(cmd::kViewStatusBar);
    showStatusBar->setCheckable(true);
    showStatusBar->setChecked(true);
    connect(showStatusBar, &QAction::toggled, bar, &QStatusBar::setVisible);
}

void CMainFrame::ShowLockKeys(quint32 nativeModifiers) {
    // On X11 the key events carry the modifier state: Lock is Caps Lock, Mod2 is Num Lock.
    // Scroll Lock has no modifier bit and stays blank.
    capsPane_->setText((nativeModifiers & 0x02u) ? QStringLiteral("CAP") : QString());
    numPane_->setText((nativeModifiers & 0x10u) ? QStringLiteral("NUM") : QString());
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    // Only the xcb platform is read, because the bits tested are X11 modifier bits; elsewhere the
    // panes stay blank. The event still goes on to its target.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
        QGuiApplication::platformName() == QStringLiteral("xcb")) {
        ShowLockKeys(static_cast<QKeyEvent*>(event)->nativeModifiers());
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::UpdateCommandStates() {
    // A window entry that has only a reload routine and no create leaves its command disabled.
    for (int command : toolCommands_) {
        const ToolWindowFactory* window = WindowFactory(command);
        auto converter = converters_.find(command);
        Action(command)->setEnabled((window != nullptr && window->create) ||
                                    (converter != converters_.end() && converter->second.create));
    }
}

const ToolWindowFactory* CMainFrame::WindowFactory(int command) const {
    for (const auto& [id, factory] : toolWindows_)
        if (id == command) return &factory;
    return nullptr;
}

void CMainFrame::SetToolWindow(DialogKind kind, ToolWindowFactory factory) {
    // A kind that is already listed is replaced in place and keeps its reload position. A new kind
    // is appended and reloads last.
    auto it = std::find_if(toolWindows_.begin(), toolWindows_.end(),
                           [kind](const auto& entry) { return entry.first == CommandOf(kind); });
    if (it != toolWindows_.end()) it->second = std::move(factory);
    else toolWindows_.emplace_back(CommandOf(kind), std::move(factory));
    UpdateCommandStates();
}

void CMainFrame::SetConverter(int command, ConverterFactory factory) {
    converters_[command] = std::move(factory);
    UpdateCommandStates();
}

void CMainFrame::SetFindCountText(const QString& text) { findCountPane_->setText(text); }

QString CMainFrame::FindCountText() const { return findCountPane_->text(); }

void CMainFrame::OpenToolWindow(DialogKind kind) {
    // Slot inserts a default slot the first time a kind is used.
    DialogSlot& slot = Slot(kind);
    // A window that has gone away without clearing its flag counts as closed.
    if (slot.open && slot.dialog) {
        slot.dialog->raise();
        slot.dialog->activateWindow();
        slot.dialog->setFocus();
        return;
    }
    const ToolWindowFactory* factory = WindowFactory(CommandOf(kind));
    if (factory == nullptr || !factory->create) return;
    // The slot already counts as open while the factory builds the dialog. It is reset if the
    // factory returns null, so a failed create leaves no open slot behind.
    slot.open = true;
    slot.dialog = factory->create(this);
    if (!slot.dialog) {
        slot.open = false;
        return;
    }
    slot.dialog->show();
}

void CMainFrame::ReloadToolWindow(DialogKind kind) {
    DialogSlot& slot = Slot(kind);
    const ToolWindowFactory* factory = WindowFactory(CommandOf(kind));
    // Nothing happens unless the slot is open, its dialog still exists and the factory has a
    // reload routine.
    if (slot.open && slot.dialog && factory != nullptr && factory->reload) factory->reload(slot.dialog);
}

void CMainFrame::ReloadToolWindows() {
    // A reload may open or close windows; go by a copy of the order. The find dialog
    // never reloads.
    std::vector<int> order;
    for (const auto& entry : toolWindows_)
        if (entry.first != CommandOf(DialogKind::Find)) order.push_back(entry.first);
    for (int command : order) ReloadToolWindow(DialogKind{command});
}

void CMainFrame::OpenConverter(int command) {
    // For an unknown command, operator[] inserts an empty factory, which the create check then
    // rejects.
    const ConverterFactory& factory = converters_[command];
    if (!factory.create) return;
    QDialog* dialog = factory.create(this, command);
    if (dialog == nullptr) return;
    // Any command other than the address converter is filed as a timestamp converter, so both time
    // commands share one last pointer. A QPointer goes null once its dialog is destroyed.
    if (command == cmd::kAddressConverter) lastAddressConverter_ = dialog;
    else lastTimeStampConverter_ = dialog;
    dialog->show();
}

void CMainFrame::OnFind() {
    // With no view, the find dialog still opens.
    if (CVantleView* view = View()) view->ShowStructurePage();
    OpenToolWindow(DialogKind::Find);
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // firstSize_ makes the centring happen only on the first resize; later resizes by the user are
    // left as they are.
    if (!firstSize_) return;
    // The first size, once: a fixed size, centred on the screen; both cut to a screen too small
    // for them (a small screen, a large scale factor).
    firstSize_ = false;
    CenterOnScreen(this, kFirstSize);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    // Only drags carrying URLs are accepted. Any other drag is refused here, so dropEvent never
    // sees it.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrame::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    // Items dropped on the menu, toolbar or status bar open as if dropped on the view.
    if (!event->mimeData()->hasUrls()) return;
    event->acceptProposedAction();
    if (CVantleView* view = View()) view->OnDropFiles(event->mimeData()->urls());
}

}  // namespace vantle
