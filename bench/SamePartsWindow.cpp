// The yardstick for the window's start in bench/run.sh: a plain Qt main
// window with the parts Vesk's has (its menus and their shortcuts, the
// toolbar of three buttons cut from the same bitmap, the list with its two
// columns, the status bar with its message and its indicator pane), started,
// shown and quit as soon as its event loop runs, as `vesk` is with
// VESK_QUIT_WHEN_SHOWN set. Built only for the bench.
#include "res/toolbar.xpm"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

namespace {

void AddMenus(QMainWindow& window, QToolBar& toolbar) {
    const QPixmap buttons(kToolBarXpm);
    const auto button = [&](int index) { return QIcon(buttons.copy(index * 40, 0, 40, 40)); };
    QMenu* file = window.menuBar()->addMenu("&File");
    QAction* create = file->addAction(button(0), "&New Vesk...");
    create->setShortcut(QKeySequence("Ctrl+N"));
    QAction* open = file->addAction(button(1), "&Open Vesk...");
    open->setShortcut(QKeySequence("Ctrl+O"));
    file->addSeparator();
    QAction* unpack = file->addAction(button(2), "&Unpack Vesk");
    unpack->setShortcut(QKeySequence("Ctrl+U"));
    file->addSeparator();
    file->addAction("E&xit", &window, &QMainWindow::close);
    QMenu* view = window.menuBar()->addMenu("&View");
    view->addAction(toolbar.toggleViewAction());
    QAction* status = view->addAction("&Status Bar");
    status->setCheckable(true);
    status->setChecked(true);
    QMenu* options = window.menuBar()->addMenu("&Options");
    options->addAction("&Settings...");
    options->addSeparator();
    options->addAction("&Reset Registry Settings")->setShortcut(QKeySequence("Ctrl+F12"));
    window.menuBar()->addMenu("&Help")->addAction("&About Vesk...");
    toolbar.addAction(create);
    toolbar.addAction(open);
    toolbar.addAction(unpack);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("Untitled - Vesk");
    window.resize(430, 350);
    QToolBar* toolbar = window.addToolBar("Toolbar");
    toolbar->setIconSize(QSize(40, 40));
    AddMenus(window, *toolbar);
    auto* list = new QTreeWidget(&window);
    list->setRootIsDecorated(false);
    list->setHeaderLabels({"Filename", "Description"});
    list->header()->resizeSection(0, 200);
    list->header()->resizeSection(1, 200);
    window.setCentralWidget(list);
    window.statusBar()->showMessage("Ready");
    window.statusBar()->addPermanentWidget(new QLabel(&window));
    window.show();
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
