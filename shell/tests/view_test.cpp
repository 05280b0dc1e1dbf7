// The desktop window under the offscreen platform: the share tree and its data file, the
// enabling and checking rules of the commands, the settings the controls write, and the real
// server started and stopped from the command bar.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <fstream>
#include <memory>

#include "catalogue/data_file.h"
#include "catalogue/settings.h"
#include "platform/local_address.h"
#include "platform/unique_fd.h"
#include "platform/user_paths.h"
#include "portmap/tests/fake_gateway.h"
#include "portmap/tests/gateway_documents.h"
#include "server/server.h"
#include "shell/command_ids.h"
#include "shell/lintaro_view.h"
#include "shell/main_frame.h"
#include "shell/main_ribbon_bar.h"
#include "shell/res_image_lib.h"
#include "shell/tests/test_prompts.h"
#include "shell/virtual_folder_dialog.h"

namespace lintaro {

namespace {

// A socket listening on a free IPv4 port of every address; the port stays taken while it lives.
UniqueFd ListenOnFreePort(uint16_t& port) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  socklen_t length = sizeof address;
  // Binding with sin_port 0 asks the system for any free port, and getsockname then fills address
  // with the one it chose. On any failure an empty UniqueFd is returned and port keeps its old
  // value.
  if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(fd.Get(), 5) != 0 ||
      ::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return UniqueFd();
  }
  // The chosen port, converted from network order to the host number the Port edit will show.
  port = ntohs(address.sin_port);
  return fd;
}

uint16_t FreePort() {
  uint16_t port = 0;
  // The returned socket is destroyed at the end of this statement. The number was free a moment
  // ago but is no longer held for the caller.
  ListenOnFreePort(port);  // closed again at once
  return port;
}

// The status code curl gets for a URL, "000" when nothing answered.
std::string CurlStatus(const std::string& url) {
  // -w '%{http_code}' prints only the three-digit status and the body goes to /dev/null. --noproxy
  // '*' keeps a configured proxy away from loopback requests.
  const std::string command =
      "curl -s --noproxy '*' -o /dev/null --max-time 10 -w '%{http_code}' '" + url + "' 2>/dev/null";
  std::string out;
  // If popen fails, out stays empty instead of "000".
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[64];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    ::pclose(pipe);
  }
  return out;
}

// Looks only at direct children and returns the first with exactly this title, or nullptr.
const LintaroItem2* Child(const LintaroItem2& parent, const std::string& title) {
  for (const auto& child : parent.children) {
    if (child->title == title) return child.get();
  }
  return nullptr;
}

std::vector<std::string> ChildTitles(const LintaroItem2& parent) {
  std::vector<std::string> titles;
  for (const auto& child : parent.children) titles.push_back(child->title);
  return titles;
}

// A disk share (isVirtual 0) at the given path. Whether that path exists is left to the disk: init
// never creates Gone, and it then loads as missing.
std::unique_ptr<LintaroItem2> DiskItem(const std::string& title, const std::string& path,
                                       int32_t allowUpload = 0) {
  auto item = std::make_unique<LintaroItem2>();
  item->title = title;
  item->isVirtual = 0;
  item->path = path;
  item->allowUpload = allowUpload;
  return item;
}

}  // namespace

// Qt Test fixture. Each slot runs against a fresh CMainFrame that init builds over its own
// temporary home, settings, data file and prompts, and cleanup tears it all down. The helpers
// drive the window as input does, triggering an action and then calling RefreshCommandStates,
// because the view sets enabling, writes a toggled Allow Upload and fills the URL pane only at
// that refresh.
class ViewTest : public QObject {
  Q_OBJECT

 private:
  // Destroying it in cleanup removes the data file, settings and shares the test wrote.
  std::unique_ptr<QTemporaryDir> home_;
  // Must outlive frame_, because the frame is built with a reference to it; cleanup resets frame_
  // first.
  std::unique_ptr<TestPrompts> prompts_;
  std::unique_ptr<CMainFrame> frame_;
  QString shares_;  // real folders and files on disk

  CLintaroView* view() const { return frame_->view(); }
  QAction* Act(int command) const { return view()->Action(command); }
  static ShareNode* NodeOf(QTreeWidgetItem* node) { return CLintaroView::NodeOf(node); }
  // Absolute path of name under shares_. Shares("") gives the folder with a trailing '/'.
  std::string Shares(const char* name) const { return (shares_ + "/" + name).toStdString(); }

  void MakeFrame() {
    frame_ = std::make_unique<CMainFrame>(*prompts_);
    frame_->show();
  }

  // The tree as the data file holds it now.
  std::unique_ptr<LintaroItem2> Stored() const {
    auto root = std::make_unique<LintaroItem2>();
    // Returns nullptr when the data file cannot be read, so callers that dereference the result
    // expect a readable file.
    if (!ReadShareDataFile(*root)) return nullptr;
    return root;
  }

  QTreeWidgetItem* Node(const QString& title) const {
    // Searches the whole tree for an exact match and takes the first one, so the titles used in
    // these tests must be unique.
    const auto found = view()->findItems(title, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
  }

  void Select(QTreeWidgetItem* node) {
    view()->setCurrentItem(node);
    // Refreshes as input would, so enabling follows the new selection and the tree is saved.
    view()->RefreshCommandStates();
  }

  // Presses a command as the user would, then lets the refresh that follows input run.
  void Press(int command) {
    Act(command)->trigger();
    view()->RefreshCommandStates();
  }

  void TypePort(const QString& text) {
    QLineEdit* edit = frame_->ribbon()->portEdit();
    edit->setText(text);
    // Return ends the entry, which fires editingFinished; OnPortCommand then stores the port if it
    // is valid.
    QTest::keyClick(edit, Qt::Key_Return);
    view()->RefreshCommandStates();
  }

  void StartServer() {
    // FreePort's socket is already closed, so the server can bind the same number.
    TypePort(QString::number(FreePort()));
    Press(kCmdStartStop);
    QVERIFY(view()->IsServerRunning());
  }

  void StopServer() {
    // serverStopped arrives only after the server's own thread ends the run, so the test waits up
    // to five seconds for it instead of checking at once.
    QSignalSpy stopped(view(), &CLintaroView::serverStopped);
    Press(kCmdStartStop);
    QVERIFY(stopped.wait(5000));
    QVERIFY(!view()->IsServerRunning());
  }

  SettingsStore Settings() const { return SettingsStore::ForUser(); }

 private slots:
  // The command bar and the share tree take their pictures from the one shared sheet, so it is
  // loaded once, before any frame is built.
  void initTestCase() { QVERIFY(ImageLib().LoadImageSheet()); }

  // Every test starts with its own folders, settings and this tree on disk:
  // Home / { a.txt (file), Docs (real folder), Gone (vanished), Up (upload on), Virt }.
  void init() {
    home_ = std::make_unique<QTemporaryDir>();
    QVERIFY(home_->isValid());
    const QByteArray root = home_->path().toUtf8();
    // HOME and the XDG folders point into the temporary home, so each test's data file and
    // settings are kept apart from the user's and from the other tests'.
    qputenv("HOME", root);
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_CONFIG_HOME", root + "/config");
    shares_ = home_->path() + "/shares";
    QVERIFY(QDir().mkpath(shares_ + "/Docs") && QDir().mkpath(shares_ + "/Up"));
    // a.txt must exist on disk to load as a file. Gone is never created, so it shows as a missing
    // path.
    std::ofstream(Shares("a.txt")) << "hello";

    auto tree = DefaultShareTree();
    tree->AddChild(DiskItem("a.txt", Shares("a.txt")));
    tree->AddChild(DiskItem("Docs", Shares("Docs")));
    tree->AddChild(DiskItem("Gone", Shares("Gone")));
    tree->AddChild(DiskItem("Up", Shares("Up"), 1));
    // Only a title is set; loadShowsKindsAndExpandsOnlyTheRoot expects this item to show as a
    // virtual folder.
    auto virt = std::make_unique<LintaroItem2>();
    virt->title = "Virt";
    tree->AddChild(std::move(virt));
    QVERIFY(WriteShareDataFile(*tree));

    prompts_ = std::make_unique<TestPrompts>();
    MakeFrame();
  }

  void cleanup() {
    frame_.reset();
    // Overwrites any fake-gateway address a test pointed discovery at, once the frame that used it
    // has been destroyed.
    qputenv("LINTARO_SSDP", "off");
    prompts_.reset();
    home_.reset();
  }

  void firstStartShowsHomeInTheBlackLook() {
    frame_.reset();
    // The file is removed after the frame is gone, so the next frame starts as on a first run.
    QVERIFY(QFile::remove(QString::fromStdString(DataFilePath())));
    MakeFrame();
    QCOMPARE(frame_->windowTitle(), QStringLiteral("Lintaro"));
    QCOMPARE(frame_->look(), 216);
    QCOMPARE(view()->topLevelItemCount(), 1);
    QCOMPARE(view()->topLevelItem(0)->text(0), QStringLiteral("Home"));
    QCOMPARE(view()->ImageOf(view()->topLevelItem(0)), int(CLintaroView::kImageVirtualFolder));
    QVERIFY(frame_->ribbon()->portEdit()->text().isEmpty());
    // With the Port edit empty, PortNumberFromText gives 0 and Start stays disabled.
    QVERIFY(!Act(kCmdStartStop)->isEnabled());
    // The refresh wrote the new root: exactly the 32 bytes of a lone "Home".
    const std::vector<char> expected = SerializeTree(*DefaultShareTree());
    // Read as raw bytes so that it can be compared exactly with SerializeTree's output.
    std::ifstream file(DataFilePath(), std::ios::binary);
    const std::vector<char> stored{std::istreambuf_iterator<char>(file), {}};
    QCOMPARE(stored.size(), size_t(32));
    QVERIFY(stored == expected);
  }

  void loadShowsKindsAndExpandsOnlyTheRoot() {
    QTreeWidgetItem* root = view()->topLevelItem(0);
    QVERIFY(root->isExpanded());
    QStringList order;
    for (int i = 0; i < root->childCount(); ++i) order << root->child(i)->text(0);
    QCOMPARE(order, (QStringList{"a.txt", "Docs", "Gone", "Up", "Virt"}));
    QCOMPARE(view()->ImageOf(Node("Gone")), int(CLintaroView::kImageMissing));
    QCOMPARE(view()->ImageOf(Node("Virt")), int(CLintaroView::kImageVirtualFolder));
    // The check box stands for the shared flag (see uncheckingAShareIsSavedAtOnce), not for Allow
    // Upload.
    QCOMPARE(Node("Up")->checkState(0), Qt::Checked);
  }

  void shareCommandRules_data() {
    QTest::addColumn<QString>("selection");
    QTest::addColumn<bool>("addEnabled");
    QTest::addColumn<bool>("deleteEnabled");
    QTest::addColumn<bool>("uploadEnabled");
    QTest::addColumn<bool>("uploadChecked");
    // The root can receive children but can never be deleted, only a virtual folder receives
    // additions, and only a real folder offers Allow Upload, checked when its flag is set.
    QTest::newRow("nothing") << QString() << false << false << false << false;
    QTest::newRow("root") << "Home" << true << false << false << false;
    QTest::newRow("virtual folder") << "Virt" << true << true << false << false;
    QTest::newRow("real folder") << "Docs" << false << true << true << false;
    QTest::newRow("folder open for upload") << "Up" << false << true << true << true;
    QTest::newRow("file") << "a.txt" << false << true << false << false;
    QTest::newRow("vanished path") << "Gone" << false << true << false << false;
  }

  void shareCommandRules() {
    QFETCH(QString, selection);
    QFETCH(bool, addEnabled);
    QFETCH(bool, deleteEnabled);
    QFETCH(bool, uploadEnabled);
    QFETCH(bool, uploadChecked);
    // An empty selection column selects nullptr.
    Select(selection.isEmpty() ? nullptr : Node(selection));
    for (int add : {kCmdAddVirtualFolder, kCmdAddFolder, kCmdAddFiles}) {
      QCOMPARE(Act(add)->isEnabled(), addEnabled);
    }
    QCOMPARE(Act(kCmdDelete)->isEnabled(), deleteEnabled);
    QCOMPARE(Act(kCmdAllowUpload)->isEnabled(), uploadEnabled);
    QCOMPARE(Act(kCmdAllowUpload)->isChecked(), uploadChecked);
    // A command whose rule does not hold does nothing when it arrives anyway.
    prompts_->titles.push_back(QStringLiteral("New"));
    // Enabling the action by hand delivers the command even where the rule forbids it, which shows
    // that OnAddVirtualFolder checks the selection itself. The queued title is used only when the
    // rule holds.
    Act(kCmdAddVirtualFolder)->setEnabled(true);
    Act(kCmdAddVirtualFolder)->trigger();
    QCOMPARE(Node("New") != nullptr, addEnabled);
  }

  void serverRules_data() {
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("run");
    QTest::addColumn<bool>("startEnabled");
    QTest::addColumn<QString>("startText");
    QTest::addColumn<bool>("portEnabled");
    QTest::addColumn<bool>("urlsEnabled");
    // "0" is typed but invalid. The running row types nothing, because StartServer types a free
    // port of its own.
    QTest::newRow("stopped, no port") << "" << false << false << "Start" << true << false;
    QTest::newRow("stopped, port 0") << "0" << false << false << "Start" << true << false;
    QTest::newRow("stopped, port typed") << "8080" << false << true << "Start" << true << false;
    QTest::newRow("running") << "" << true << true << "Stop" << false << true;
  }

  void serverRules() {
    QFETCH(QString, port);
    QFETCH(bool, run);
    QFETCH(bool, startEnabled);
    QFETCH(QString, startText);
    QFETCH(bool, portEnabled);
    QFETCH(bool, urlsEnabled);
    Select(Node("Virt"));
    if (run) {
      StartServer();
    } else {
      // Typing alone enables Start, before Enter.
      QTest::keyClicks(frame_->ribbon()->portEdit(), port);
    }
    QCOMPARE(Act(kCmdStartStop)->isEnabled(), startEnabled);
    QCOMPARE(Act(kCmdStartStop)->isChecked(), run);
    QCOMPARE(Act(kCmdStartStop)->text(), startText);
    QCOMPARE(frame_->ribbon()->portEdit()->isEnabled(), portEnabled);
    QVERIFY(frame_->ribbon()->passwordEdit()->isEnabled());
    QVERIFY(Act(kCmdEnableThumbnails)->isEnabled());
    QVERIFY(!Act(kCmdMapPort)->isEnabled());  // no router in the test
    QCOMPARE(Act(kCmdCopyUrl)->isEnabled(), urlsEnabled);
    QCOMPARE(Act(kCmdOpenUrl)->isEnabled(), urlsEnabled);
    // The URL pane is filled at each refresh from BuildItemUrl, which returns an empty string
    // while the server is stopped.
    QCOMPARE(frame_->urlPane()->text().isEmpty(), !urlsEnabled);
    if (run) StopServer();
  }

  void addVirtualFoldersSortedAndSaved() {
    Select(Node("Virt"));
    // The third answer is a cancel. OnAddVirtualFolder trims "  Alpha  " before storing it.
    prompts_->titles = {QStringLiteral("beta"), QStringLiteral("  Alpha  "), std::nullopt};
    Press(kCmdAddVirtualFolder);
    Press(kCmdAddVirtualFolder);
    Press(kCmdAddVirtualFolder);  // cancelled: nothing added
    QVERIFY(Node("Virt")->isExpanded());
    const auto stored = Stored();
    QVERIFY(stored);
    const LintaroItem2* virt = Child(*stored, "Virt");
    QVERIFY(virt);
    // The folders were added as beta and then Alpha, but the file holds them as Alpha, beta.
    QCOMPARE(ChildTitles(*virt), (std::vector<std::string>{"Alpha", "beta"}));
    QCOMPARE(virt->children[0]->isVirtual, 1);
    QCOMPARE(virt->children[0]->path, std::string());
  }

  void addFolderRemembersItsFolder() {
    Select(Node("Virt"));
    prompts_->folders = {shares_ + "/Docs", shares_ + "/Up"};
    Press(kCmdAddFolder);
    Press(kCmdAddFolder);
    // With no folder remembered, the first picker starts in Pictures; the second starts at the
    // first choice.
    QCOMPARE(prompts_->startFolders,
             (QStringList{QString::fromStdString(PicturesFolder()), shares_ + "/Docs"}));
    QCOMPARE(Settings().ReadString(kSettingsSection, kLastFolderValue), Shares("Up"));
    const auto stored = Stored();
    const LintaroItem2* docs = Child(*Child(*stored, "Virt"), "Docs");
    QVERIFY(docs);
    QCOMPARE(docs->isVirtual, 0);
    QCOMPARE(docs->path, Shares("Docs"));
    // A newly added disk share is stored as shared, with upload off.
    QCOMPARE(docs->shared, 1);
    QCOMPARE(docs->allowUpload, 0);
  }

  void addFilesOneAndSeveral() {
    for (const char* name : {"c.txt", "b.txt", "one.txt"}) std::ofstream(Shares(name)) << name;
    Select(Node("Virt"));
    // With a single file chosen, its own path is used and its folder is remembered.
    prompts_->files.push_back(ChosenFiles{shares_, {shares_ + "/one.txt"}});
    // With several files chosen, each name is joined onto ChosenFiles::folder, which here ends in
    // '/'.
    prompts_->files.push_back(
        ChosenFiles{shares_ + "/", {shares_ + "/c.txt", shares_ + "/a.txt", shares_ + "/b.txt"}});
    // A null answer stands for a cancel.
    prompts_->files.push_back(std::nullopt);
    Press(kCmdAddFiles);
    // After the single pick, the remembered folder is FolderOfPath of one.txt, which is shares_.
    QCOMPARE(Settings().ReadString(kSettingsSection, kAddFilesDirValue), shares_.toStdString());
    Press(kCmdAddFiles);
    Press(kCmdAddFiles);  // cancelled
    const auto stored = Stored();
    const LintaroItem2* virt = Child(*stored, "Virt");
    QCOMPARE(ChildTitles(*virt), (std::vector<std::string>{"a.txt", "b.txt", "c.txt", "one.txt"}));
    // The folder's own trailing '/' gives no doubled separator.
    QCOMPARE(Child(*virt, "b.txt")->path, Shares("b.txt"));
    QCOMPARE(Child(*virt, "one.txt")->path, Shares("one.txt"));
    QCOMPARE(view()->ImageOf(Node("one.txt")) >= 0, true);
    // After the multi pick, the remembered folder is the picker's folder text as given, trailing
    // '/' included, which equals Shares("").
    QCOMPARE(Settings().ReadString(kSettingsSection, kAddFilesDirValue), Shares(""));
  }

  void deleteRemovesTheSubtree() {
    Select(Node("Virt"));
    prompts_->titles = {QStringLiteral("Inner")};
    Press(kCmdAddVirtualFolder);
    // Virt is selected again so that Delete targets it, whatever the insert did to the current
    // item.
    Select(Node("Virt"));
    Press(kCmdDelete);
    // Deleting Virt also takes Inner, both from the view and from the saved file.
    QVERIFY(!Node("Virt") && !Node("Inner"));
    QCOMPARE(ChildTitles(*Stored()), (std::vector<std::string>{"a.txt", "Docs", "Gone", "Up"}));
    // The root cannot be deleted.
    Select(view()->topLevelItem(0));
    Act(kCmdDelete)->setEnabled(true);
    Act(kCmdDelete)->trigger();
    QCOMPARE(view()->topLevelItemCount(), 1);
  }

  void allowUploadIsWrittenAtTheNextRefresh() {
    Select(Node("Docs"));
    // Triggered without a refresh: OnAllowUpload only flips the flag in memory, so the file still
    // holds 0.
    Act(kCmdAllowUpload)->trigger();
    QCOMPARE(Child(*Stored(), "Docs")->allowUpload, 0);
    view()->RefreshCommandStates();
    QCOMPARE(Child(*Stored(), "Docs")->allowUpload, 1);
    QVERIFY(Act(kCmdAllowUpload)->isChecked());
    // Press refreshes afterwards, so flipping the flag back is written at once.
    Press(kCmdAllowUpload);
    QCOMPARE(Child(*Stored(), "Docs")->allowUpload, 0);
  }

  void clickingAllowUploadIsSavedByTheIdleRefresh() {
    Select(Node("Docs"));
    auto* box = qobject_cast<QCheckBox*>(frame_->ribbon()->ControlFor(kCmdAllowUpload));
    QVERIFY(box && box->isEnabled() && !box->isChecked());
    // The ribbon's check box drives the same command as the action.
    QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(NodeOf(Node("Docs"))->item().allowUpload, 1);
    // Nobody refreshes by hand here: the refresh after the click writes the flag.
    QTRY_COMPARE(Child(*Stored(), "Docs")->allowUpload, 1);
    QVERIFY(box->isChecked());
  }

  void closingTheWindowWhileRunningFreesThePort() {
    StartServer();
    const uint16_t port = uint16_t(frame_->ribbon()->portEdit()->text().toUInt());
    // Destroying the window while the server runs must close its listening socket.
    frame_.reset();
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int yes = 1;
    ::setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // SO_REUSEADDR lets this bind get past lingering connections, but on Linux it still fails
    // while another socket listens on the port, so 0 means the server's socket is gone.
    QCOMPARE(::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  }

  void uncheckingAShareIsSavedAtOnce() {
    // A change to a check box is saved at once, with no refresh in between.
    Node("Docs")->setCheckState(0, Qt::Unchecked);
    QCOMPARE(Child(*Stored(), "Docs")->shared, 0);
    Node("Docs")->setCheckState(0, Qt::Checked);
    QCOMPARE(Child(*Stored(), "Docs")->shared, 1);
  }

  void damagedFileKeepsWhatWasReadBeforeTheDamage() {
    const std::vector<char> bytes = SerializeTree(*Stored());
    // Cut inside the third child's record: the root and two children survive.
    auto partial = Stored();
    partial->children.resize(2);
    const size_t cut = SerializeTree(*partial).size() - 8 + 10;
    {
      std::ofstream file(DataFilePath(), std::ios::binary | std::ios::trunc);
      // Only the first cut bytes of the full serialization are written, so the third child's
      // record is left incomplete.
      file.write(bytes.data(), static_cast<std::streamsize>(cut));
    }
    // Loading keeps the nodes that were read before the read failed.
    view()->LoadShareTree();
    QTreeWidgetItem* root = view()->topLevelItem(0);
    QCOMPARE(root->text(0), QStringLiteral("Home"));
    QCOMPARE(root->childCount(), 2);
  }

  void reloadShortcutReadsTheFileAgain() {
    auto tree = DefaultShareTree();
    tree->AddChild(DiskItem("Elsewhere", Shares("Docs")));
    QVERIFY(WriteShareDataFile(*tree));
    QVERIFY(QTest::qWaitForWindowActive(frame_.get()));
    // The tree was rewritten behind the view's back. After Ctrl+N, and again after Ctrl+O, the
    // view shows the file's tree, and the file is not overwritten with the old one.
    QTest::keyClick(frame_.get(), Qt::Key_N, Qt::ControlModifier);
    QVERIFY(Node("Elsewhere"));
    QVERIFY(!Node("Virt"));
    QTest::keyClick(frame_.get(), Qt::Key_O, Qt::ControlModifier);
    QVERIFY(Node("Elsewhere"));
    QCOMPARE(ChildTitles(*Stored()), (std::vector<std::string>{"Elsewhere"}));
  }

  void portEdit_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    // Each invalid entry leaves the 8080 stored before it. " 0080" is read as 80 and stored in
    // that form.
    QTest::newRow("zero") << "0"
                          << "8080";
    QTest::newRow("too large") << "70000"
                               << "8080";
    QTest::newRow("not a number") << "abc"
                                  << "8080";
    QTest::newRow("blank and zeros") << " 0080"
                                     << "80";
    QTest::newRow("highest") << "65535"
                             << "65535";
  }

  void portEdit() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    // 8080 is stored first so that an invalid entry can be seen to leave it untouched.
    TypePort(QStringLiteral("8080"));
    TypePort(typed);
    QCOMPARE(QString::fromStdString(Settings().ReadString(kSettingsSection, kPortValue)), stored);
    QCOMPARE(frame_->ribbon()->portEdit()->text(), typed);  // the edit keeps what was typed
  }

  void passwordIsStoredProtected() {
    QLineEdit* edit = frame_->ribbon()->passwordEdit();
    QCOMPARE(edit->echoMode(), QLineEdit::Password);
    // Return fires editingFinished, which stores only the protected form.
    edit->setText(QStringLiteral("open sesame"));
    QTest::keyClick(edit, Qt::Key_Return);
    const PasswordSetting read = ReadPasswordSetting(Settings());
    // ReadPasswordSetting returns the plain text recovered from the stored form.
    QCOMPARE(read.value, std::string("open sesame"));
    QVERIFY(Settings().ReadString(kSettingsSection, kPasswordValue).find("sesame") ==
            std::string::npos);
    // The next start shows it in the edit again.
    frame_.reset();
    MakeFrame();
    QCOMPARE(frame_->ribbon()->passwordEdit()->text(), QStringLiteral("open sesame"));
  }

  void mapPortNeedsARouter() {
    frame_.reset();
    // Map Port is stored as on, but with no gateway answering the frame reports it off and keeps
    // the command disabled. A forced trigger leaves the setting at 1, because OnMapPort returns
    // when no gateway was found.
    Settings().WriteInt(kSettingsSection, kMapPortValue, 1);
    MakeFrame();
    QVERIFY(!view()->gatewayFound());
    QVERIFY(!view()->mapPortOn());
    QVERIFY(!Act(kCmdMapPort)->isEnabled());
    QVERIFY(!Act(kCmdMapPort)->isChecked());
    Act(kCmdMapPort)->trigger();
    QCOMPARE(Settings().ReadInt(kSettingsSection, kMapPortValue, -1), 1);
  }

  void mappingUsesTheRoutersAddress() {
    testing::FakeGateway gateway;
    // The fake gateway answers discovery with its description URL, then serves the device and
    // service descriptions and the reply to the external-address query.
    gateway.SetSsdpAnswers({testing::SsdpAnswer(gateway.BaseUrl() + "/rootDesc.xml")});
    gateway.SetXmlReply("/rootDesc.xml", testing::DeviceDescription());
    gateway.SetXmlReply("/WANIPCn.xml", testing::ServiceDescription());
    gateway.SetXmlReply("/ctl/IPConn", testing::SoapResponse("GetExternalIPAddress",
                                                             "<NewExternalIPAddress>203.0.113.7"
                                                             "</NewExternalIPAddress>"));
    frame_.reset();
    // Discovery is pointed at the fake gateway before MakeFrame, so the new frame searches there.
    qputenv("LINTARO_SSDP", QByteArray("127.0.0.1:") + QByteArray::number(gateway.Ssdp().port));
    MakeFrame();
    QVERIFY(view()->gatewayFound());
    // "MapPort" defaults to on once a router answered; the check box flips and stores it.
    QVERIFY(Act(kCmdMapPort)->isEnabled() && Act(kCmdMapPort)->isChecked());
    // Each press flips mapPortOn_ and writes it; the check follows at the refresh.
    Press(kCmdMapPort);
    QVERIFY(!Act(kCmdMapPort)->isChecked());
    QCOMPARE(Settings().ReadInt(kSettingsSection, kMapPortValue, -1), 0);
    Press(kCmdMapPort);
    QCOMPARE(Settings().ReadInt(kSettingsSection, kMapPortValue, -1), 1);

    Select(Node("a.txt"));
    StartServer();
    const QString port = frame_->ribbon()->portEdit()->text();
    // While the server runs, Map Port is disabled but still shows as on.
    QVERIFY(!Act(kCmdMapPort)->isEnabled());
    QVERIFY(Act(kCmdMapPort)->isChecked());
    // With a mapping in place, the URL uses the router's external address and the mapped port,
    // which here equals the typed one.
    QCOMPARE(frame_->urlPane()->text(), "http://203.0.113.7:" + port + "/a.txt");
    StopServer();
    QStringList actions;
    // Takes each POST's action name from the request head: the text between '#' and the next '"'.
    for (const auto& request : gateway.RequestsReceived()) {
      const size_t hash = request.head.find('#');
      if (request.method == "POST" && hash != std::string::npos) {
        actions << QString::fromStdString(
            request.head.substr(hash + 1, request.head.find('"', hash) - hash - 1));
      }
    }
    // One address query, one mapping on start and one removal on stop, in that order.
    QCOMPARE(actions, (QStringList{"GetExternalIPAddress", "AddPortMapping", "DeletePortMapping"}));
  }

  void enableThumbnailsFlipsTheSetting() {
    // The first press writes 1, so with nothing stored thumbnails read as off here.
    Press(kCmdEnableThumbnails);
    QCOMPARE(Settings().ReadInt(kSettingsSection, kEnableThumbnailsValue, -1), 1);
    QVERIFY(Act(kCmdEnableThumbnails)->isChecked());
    Press(kCmdEnableThumbnails);
    QCOMPARE(Settings().ReadInt(kSettingsSection, kEnableThumbnailsValue, -1), 0);
    QVERIFY(!Act(kCmdEnableThumbnails)->isChecked());
  }

  void startWithAPortInUseShowsTheBindText() {
    uint16_t port = 0;
    // The socket stays open for the whole test, so the server's bind on that port fails.
    const UniqueFd taken = ListenOnFreePort(port);
    QVERIFY(taken.Valid());
    TypePort(QString::number(port));
    Press(kCmdStartStop);
    QVERIFY(!view()->IsServerRunning());
    QCOMPARE(prompts_->messages, QStringList{QString::fromUtf8(kBindFailedText.data(),
                                                               qsizetype(kBindFailedText.size()))});
    QCOMPARE(Act(kCmdStartStop)->text(), QStringLiteral("Start"));
  }

  void startServeStop() {
    const uint16_t port = FreePort();
    TypePort(QString::number(port));
    Press(kCmdStartStop);
    QVERIFY(view()->IsServerRunning());
    QVERIFY(prompts_->messages.isEmpty());
    const std::string local = "http://127.0.0.1:" + std::to_string(port);
    // The server answers on loopback even though the URL pane shows the local address.
    QCOMPARE(CurlStatus(local + "/"), std::string("200"));
    QCOMPARE(CurlStatus(local + "/a.txt"), std::string("200"));

    const QString base =
        QStringLiteral("http://%1:%2/").arg(QString::fromStdString(LocalAddressText())).arg(port);
    Select(view()->topLevelItem(0));
    QCOMPARE(frame_->urlPane()->text(), base);
    Press(kCmdCopyUrl);
    QCOMPARE(QApplication::clipboard()->text(), base);
    Select(Node("a.txt"));
    Press(kCmdOpenUrl);
    QCOMPARE(prompts_->opened, QStringList{base + "a.txt"});
    // Gone's path vanished and Docs is a real folder, and both end in '/'.
    QCOMPARE(view()->BuildItemUrl(Node("Gone")), base + "Gone/");
    QCOMPARE(view()->BuildItemUrl(Node("Docs")), base + "Docs/");

    StopServer();
    QCOMPARE(Act(kCmdStartStop)->text(), QStringLiteral("Start"));
    QVERIFY(!Act(kCmdCopyUrl)->isEnabled());
    QVERIFY(frame_->urlPane()->text().isEmpty());
    // "000": nothing answers once the server has stopped.
    QCOMPARE(CurlStatus(local + "/"), std::string("000"));
    // And it starts again on the same port.
    Press(kCmdStartStop);
    QVERIFY(view()->IsServerRunning());
    QCOMPARE(CurlStatus(local + "/"), std::string("200"));
    StopServer();
  }

  void shellIconsAreCachedPerExtension() {
    const int before = view()->ImageCount();
    // The files need not exist. "a.JPG" and "b.jpg" share one index, as do README and readme, so
    // letter case does not tell the entries apart.
    const int jpg = view()->ShellIconIndex(Shares("a.JPG"));
    QCOMPARE(view()->ShellIconIndex(Shares("b.jpg")), jpg);
    const int readme = view()->ShellIconIndex("/nowhere/README");
    QCOMPARE(view()->ShellIconIndex("/nowhere/readme"), readme);
    // At most two images were added: one for the .jpg names and one for the names without an
    // extension.
    QVERIFY(view()->ImageCount() <= before + 2);
    // A negative index is allowed when no icon is found. Otherwise the index lies at or after the
    // first shell-icon slot, past the fixed images.
    if (jpg >= 0) QVERIFY(jpg >= CLintaroView::kFirstShellIcon);
  }

  void styleChoiceIsStoredAndMarked() {
    QAction* silver = nullptr;
    for (QAction* action : frame_->styleMenu()->actions()) {
      // Each style entry carries its look number as its data.
      if (action->data().toInt() == 217) silver = action;
    }
    QVERIFY(silver);
    QCOMPARE(silver->text(), QStringLiteral("Office 2007 (&Silver Style)"));
    silver->trigger();
    QVERIFY(silver->isChecked());
    QCOMPARE(Settings().ReadInt(kWorkspaceSection, kApplicationLookValue, 0), 217);
    frame_.reset();
    MakeFrame();
    // The next frame reads the look back from settings.
    QCOMPARE(frame_->look(), 217);
  }

  void virtualFolderDialogTitleRules() {
    DlgVirtualFolder dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Virtual Folder"));
    // OK starts disabled and stays so while the title is blank.
    QVERIFY(!dialog.okButton()->isEnabled());
    QTest::keyClicks(dialog.edit(), QStringLiteral("   "));
    QVERIFY(!dialog.okButton()->isEnabled());
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));  // a blank title keeps it open
    QTest::keyClicks(dialog.edit(), QStringLiteral(" Holidays "));
    QVERIFY(dialog.okButton()->isEnabled());
    dialog.accept();
    // The stored title is trimmed.
    QCOMPARE(dialog.title(), QStringLiteral("Holidays"));
    DlgVirtualFolder longer;
    QTest::keyClicks(longer.edit(), QString(90, QChar('x')));
    // The edit holds at most 80 characters, so typing 90 leaves 80.
    QCOMPARE(longer.edit()->text().size(), qsizetype(80));
  }

  void rightClickOnEmptySpaceShowsNoMenu() {
    Select(Node("Docs"));
    // Near the bottom of the viewport, below the five rows of the tree.
    const QPoint empty(5, view()->viewport()->height() - 5);
    QVERIFY(!view()->itemAt(empty));
    // A right click on empty space neither changes the current item nor opens a popup.
    QTest::mouseClick(view()->viewport(), Qt::RightButton, {}, empty);
    QCOMPARE(view()->currentItem(), Node("Docs"));
    QVERIFY(!QApplication::activePopupWidget());
    const QPoint onVirt = view()->visualItemRect(Node("Virt")).center();
    QTest::mouseClick(view()->viewport(), Qt::RightButton, {}, onVirt);
    QCOMPARE(view()->currentItem(), Node("Virt"));
    QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QVERIFY(Act(kCmdAddFolder)->isEnabled());  // refreshed before it opened
    menu->close();
  }
};

}  // namespace lintaro

// QTEST_MAIN creates the QApplication the widgets need and runs each private slot, with init and
// cleanup around every test.
QTEST_MAIN(lintaro::ViewTest)
#include "view_test.moc"
