// The application as a person runs it, measured from outside beside its
// floors in the same stretch of time. The executable the build makes
// (src/app/kestrelmoor) starts as a fresh process, signed in from the keyring
// (the Secret Service of the session bus) to the fake team server on
// 127.0.0.1, with 2,000 entries of history and a timer running, its tray item
// (in a tray host, trayer), hot key, idle monitor and single-instance socket
// all live, in a home of its own. Beside it: a bare Qt window of the same
// size and a bare Qt label set to h:mm:ss once a second, small programs of
// their own (bench_floor_window, bench_floor_label) built beside this one.
// The start figures are also taken of a second floor, bench_floor_stack: the
// bare window plus the keyring, SQLite, Qt Network and the tray item used once,
// which any start of the app pays whatever its own code does. They are printed
// after the table, beside the bare window and as the app's ratio to them.
//
// It prints five figures of the app, each beside its floor's and as a ratio
// with the goal:
// - fork to the first painted frame: the first drawing into the mapped
//   window, seen through the X Damage extension (the map alone is printed too);
// - CPU from fork to 1 s after the map (all the process's threads);
// - resident memory 1 s after the map;
// - idle CPU with the window shown on Day, Week and Calendar and a timer
//   running, over the same stretch as the ticking label;
// - idle CPU once the window is closed to the tray, beside the same label.
// The start figures are medians of rounds in turns with the floors
// (first argument: rounds, 7 unless given); the idle ones are measured with
// `perf stat -e task-clock` on both processes at once over the same seconds
// (second argument, 30 unless given), else from /proc's per-thread run time.
//
// Run it on a display with a session bus and a keyring, e.g.
//   xvfb-run -a -s "-screen 0 1920x1200x24 -nolisten tcp -noreset"
//     dbus-run-session -- sh scripts/with-keyring.sh build/bench/bench_installed
// (one command line).

#include "BenchSections.h"
#include "BenchServer.h"
#include "BenchSession.h"
#include "BenchSupport.h"

#include "model/AppModel.h"
#include "server/Credentials.h"
#include "shell/MainSection.h"
#include "shell/ShellSettings.h"
#include "store/EntryStore.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

constexpr int historySize = 2000;

qint64 monotonicNs()
{
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// ---- a process of our own, started as a launcher does ----

class Child {
public:
    Child() = default;
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;
    ~Child() { stop(); }

    bool start(const QString &program, const QStringList &arguments, const std::vector<std::string> &environment)
    {
        std::vector<std::string> args {program.toStdString()};
        for (const QString &a : arguments)
            args.push_back(a.toStdString());
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env = environment;
        std::vector<char *> envp;
        for (std::string &e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        started = monotonicNs();
        if (posix_spawn(&pid, args[0].c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
            pid = 0;
            return false;
        }
        return true;
    }
    bool running() const { return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0; }
    void stop()
    {
        if (pid <= 0)
            return;
        kill(pid, SIGTERM);
        for (int i = 0; i < 500 && waitpid(pid, nullptr, WNOHANG) == 0; ++i)
            usleep(10000);
        if (kill(pid, 0) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        pid = 0;
    }

    pid_t pid = 0;
    qint64 started = 0;
};

// The run time of every thread the process has, in seconds (the threads that
// ended are not in it).
double threadsCpu(pid_t pid)
{
    double total = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(tid) + QStringLiteral("/schedstat"));
        if (stat.open(QIODevice::ReadOnly))
            total += stat.readAll().split(' ').value(0).toDouble() / 1e9;
    }
    return total;
}

double residentMB(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

// ---- the display, watched from outside ----

// Top-level windows as they are created, mapped and first drawn into: the
// Damage extension reports the first drawing into a window, whichever way
// the client draws (shared memory or plain images).
class DisplayWatch {
public:
    struct Window {
        xcb_window_t id = 0;
        qint64 mapped = 0;
        qint64 titled = 0; // when it got a title other than the sign-in's
        qint64 drawn = 0; // the first drawing after both
        uint32_t damage = 0;
        qint64 unmapped = 0;
        int width = 0;
        int height = 0;
        pid_t pid = 0;
    };

    bool open()
    {
        m_c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_c))
            return false;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_c, m_root, XCB_CW_EVENT_MASK, &mask);
        const char name[] = "DAMAGE";
        xcb_query_extension_reply_t *ext
            = xcb_query_extension_reply(m_c, xcb_query_extension(m_c, sizeof name - 1, name), nullptr);
        if (!ext || !ext->present) {
            free(ext);
            return false;
        }
        m_damageOpcode = ext->major_opcode;
        m_damageEvent = ext->first_event;
        free(ext);
        // DamageQueryVersion 1.1: the server takes no other request before it.
        struct {
            uint8_t major, minor;
            uint16_t length;
            uint32_t clientMajor, clientMinor;
        } version {0, 0, 0, 1, 1};
        free(damageRequest(&version, sizeof version, false));
        m_pid = intern("_NET_WM_PID");
        m_name = intern("_NET_WM_NAME");
        m_utf8 = intern("UTF8_STRING");
        m_protocols = intern("WM_PROTOCOLS");
        m_delete = intern("WM_DELETE_WINDOW");
        xcb_flush(m_c);
        return true;
    }
    ~DisplayWatch()
    {
        if (m_c)
            xcb_disconnect(m_c);
    }

    // Reads what the display reported until `done` holds or `deadline` (monotonic ns) passes.
    bool until(const std::function<bool()> &done, qint64 deadline)
    {
        while (!done()) {
            const qint64 left = deadline - monotonicNs();
            if (left <= 0)
                return false;
            pollfd fd {xcb_get_file_descriptor(m_c), POLLIN, 0};
            if (!xcb_poll_for_queued_event(m_c))
                poll(&fd, 1, int(std::min<qint64>(left / 1'000'000 + 1, 50)));
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_c)) {
                handle(event);
                free(event);
            }
            if (xcb_connection_has_error(m_c))
                return false;
        }
        return true;
    }

    // The biggest mapped top-level window of `pid` (or of a child of it, a
    // program started under a profiler), if there is one.
    const Window *mainWindowOf(pid_t pid) const
    {
        const auto ours = [pid](pid_t owner) {
            if (owner == pid)
                return true;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(owner));
            if (!stat.open(QIODevice::ReadOnly))
                return false;
            const QByteArray text = stat.readAll();
            return text.mid(text.lastIndexOf(')') + 2).split(' ').value(1).toInt() == pid;
        };
        const Window *best = nullptr;
        for (const auto &[id, w] : m_windows) {
            if (w.pid && ours(w.pid) && w.mapped && (!best || w.width * w.height > best->width * best->height))
                best = &w;
        }
        return best && best->width >= 300 ? best : nullptr;
    }

    // Asks the window to close, as its close button does.
    void close(xcb_window_t window)
    {
        xcb_client_message_event_t event {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = m_protocols;
        event.data.data32[0] = m_delete;
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_c, false, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
        xcb_flush(m_c);
    }

private:
    void readTitle(Window &w, qint64 now)
    {
        if (w.titled)
            return;
        xcb_get_property_reply_t *reply
            = xcb_get_property_reply(m_c, xcb_get_property(m_c, false, w.id, m_name, m_utf8, 0, 256), nullptr);
        if (reply) {
            const QByteArray title(
                static_cast<const char *>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
            if (!title.isEmpty() && title != "Kestrelmoor")
                w.titled = now;
        }
        free(reply);
    }

    xcb_atom_t intern(const char *name)
    {
        xcb_intern_atom_reply_t *reply
            = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, false, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return atom;
    }

    // Sends a Damage request (its header's minor opcode set, the rest of
    // the header filled here); its reply unless `isVoid`.
    void *damageRequest(void *request, size_t size, bool isVoid)
    {
        iovec parts[3] {};
        parts[2].iov_base = request;
        parts[2].iov_len = size;
        // No xcb_extension_t names the extension: its opcode is given as a core one.
        xcb_protocol_request_t header {1, nullptr, m_damageOpcode, uint8_t(isVoid)};
        const unsigned int sequence = xcb_send_request(m_c, 0, parts + 2, &header);
        if (isVoid)
            return nullptr;
        return xcb_wait_for_reply(m_c, sequence, nullptr);
    }

    void watch(xcb_window_t window)
    {
        // DamageCreate with the level NonEmpty: one report at the first drawing.
        struct {
            uint8_t major, minor;
            uint16_t length;
            uint32_t damage;
            uint32_t drawable;
            uint8_t level;
            uint8_t pad[3];
        } create {0, 1, 0, xcb_generate_id(m_c), window, 3, {}};
        damageRequest(&create, sizeof create, true);
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_c, window, XCB_CW_EVENT_MASK, &mask);
        m_windows[window].id = window;
        m_windows[window].damage = create.damage;
        xcb_flush(m_c);
    }

    void handle(xcb_generic_event_t *event)
    {
        const qint64 now = monotonicNs();
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            auto *e = reinterpret_cast<xcb_create_notify_event_t *>(event);
            if (e->parent == m_root)
                watch(e->window);
        } else if (type == XCB_MAP_NOTIFY) {
            auto *e = reinterpret_cast<xcb_map_notify_event_t *>(event);
            auto it = m_windows.find(e->window);
            if (it == m_windows.end())
                return;
            Window &w = it->second;
            w.mapped = now;
            w.unmapped = 0;
            xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, e->window), nullptr);
            if (geometry) {
                w.width = geometry->width;
                w.height = geometry->height;
            }
            free(geometry);
            xcb_get_property_reply_t *pid = xcb_get_property_reply(
                m_c, xcb_get_property(m_c, false, e->window, m_pid, XCB_ATOM_CARDINAL, 0, 1), nullptr);
            if (pid && xcb_get_property_value_length(pid) == 4)
                w.pid = pid_t(*static_cast<uint32_t *>(xcb_get_property_value(pid)));
            free(pid);
            readTitle(w, now);
        } else if (type == XCB_PROPERTY_NOTIFY) {
            auto *e = reinterpret_cast<xcb_property_notify_event_t *>(event);
            auto it = m_windows.find(e->window);
            if (it != m_windows.end() && (e->atom == m_name || e->atom == XCB_ATOM_WM_NAME))
                readTitle(it->second, now);
        } else if (type == XCB_UNMAP_NOTIFY) {
            auto *e = reinterpret_cast<xcb_unmap_notify_event_t *>(event);
            auto it = m_windows.find(e->window);
            if (it != m_windows.end())
                it->second.unmapped = now;
        } else if (type == XCB_DESTROY_NOTIFY) {
            m_windows.erase(reinterpret_cast<xcb_destroy_notify_event_t *>(event)->window);
        } else if (type == m_damageEvent) {
            // DamageNotify: level, sequence, drawable, damage, ...
            uint32_t drawable = 0;
            std::memcpy(&drawable, reinterpret_cast<const char *>(event) + 4, 4);
            auto it = m_windows.find(drawable);
            if (it == m_windows.end())
                return;
            Window &w = it->second;
            // Drawn once mapped under the window's own title: the sign-in
            // screen shown while the keyring answers is not the first frame.
            if (!w.drawn && w.mapped && w.titled)
                w.drawn = now;
            // DamageSubtract: the next drawing is reported again.
            struct {
                uint8_t major, minor;
                uint16_t length;
                uint32_t damage, repair, parts;
            } subtract {0, 3, 0, w.damage, 0, 0};
            damageRequest(&subtract, sizeof subtract, true);
            xcb_flush(m_c);
        }
    }

    xcb_connection_t *m_c = nullptr;
    xcb_window_t m_root = 0;
    uint8_t m_damageOpcode = 0;
    uint8_t m_damageEvent = 0;
    xcb_atom_t m_pid = 0;
    xcb_atom_t m_name = 0;
    xcb_atom_t m_utf8 = 0;
    xcb_atom_t m_protocols = 0;
    xcb_atom_t m_delete = 0;
    std::map<xcb_window_t, Window> m_windows;
};

// ---- the figures of one start ----

struct Start {
    double mapped = 0; // s from fork
    double drawn = 0; // s from fork
    double cpu = 0; // s from fork to 1 s after the map
    double resident = 0; // MB 1 s after the map
    xcb_window_t window = 0;
};

std::optional<Start> measureStart(
    DisplayWatch &display, Child &child, const QString &program, const std::vector<std::string> &environment)
{
    // KESTREL_BENCH_PROFILE=FILE: the app's first start is recorded by perf (call graphs).
    static bool profiled = false;
    const QString profile = qEnvironmentVariable("KESTREL_BENCH_PROFILE");
    const bool profiling = !profile.isEmpty() && !profiled && program.endsWith(QLatin1String("kestrelmoor"));
    profiled = profiled || profiling;
    const bool started = profiling ? child.start(QStandardPaths::findExecutable(QStringLiteral("perf")),
                             {QStringLiteral("record"), QStringLiteral("--call-graph"), QStringLiteral("dwarf,32768"),
                                 QStringLiteral("-F"), QStringLiteral("2000"), QStringLiteral("-o"), profile,
                                 QStringLiteral("--"), program},
                             environment)
                                   : child.start(program, {}, environment);
    if (!started) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(program));
        return std::nullopt;
    }
    const DisplayWatch::Window *window = nullptr;
    if (!display.until(
            [&] {
                window = display.mainWindowOf(child.pid);
                return window && window->drawn;
            },
            child.started + 30'000'000'000)) {
        std::fprintf(stderr, "%s: no window drawn within 30 s\n", qPrintable(program));
        return std::nullopt;
    }
    Start start;
    start.window = window->id;
    start.mapped = double(window->mapped - child.started) / 1e9;
    start.drawn = double(std::max(window->drawn, window->mapped) - child.started) / 1e9;
    const qint64 second = window->mapped + 1'000'000'000;
    display.until([] { return false; }, second);
    start.cpu = threadsCpu(child.pid);
    start.resident = residentMB(child.pid);
    return start;
}

// ---- idle CPU of two processes over the same seconds ----

struct Counter {
    pid_t perf = 0;
    QString output;
    double fallbackBefore = 0;
    pid_t target = 0;
};

bool perfAvailable()
{
    static const bool available = [] {
        return QProcess::execute(QStringLiteral("perf"),
                   {QStringLiteral("stat"), QStringLiteral("-e"), QStringLiteral("task-clock"), QStringLiteral("-o"),
                       QStringLiteral("/dev/null"), QStringLiteral("true")})
            == 0;
    }();
    return available;
}

// Each process's share of one core over `seconds`, measured at once.
std::vector<double> idleShares(const std::vector<pid_t> &pids, int seconds, const QString &folder)
{
    std::vector<double> shares;
    if (perfAvailable()) {
        std::vector<pid_t> perfs;
        std::vector<QString> outputs;
        for (const pid_t pid : pids) {
            const QString output = QStringLiteral("%1/perf-%2.csv").arg(folder).arg(pid);
            QFile::remove(output);
            std::vector<std::string> args {"perf", "stat", "-x,", "-e", "task-clock", "-o", output.toStdString(), "-p",
                std::to_string(pid), "--", "sleep", std::to_string(seconds)};
            std::vector<char *> argv;
            for (std::string &a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            pid_t perf = 0;
            posix_spawnp(&perf, "perf", nullptr, nullptr, argv.data(), environ);
            perfs.push_back(perf);
            outputs.push_back(output);
        }
        for (size_t i = 0; i < perfs.size(); ++i) {
            waitpid(perfs[i], nullptr, 0);
            QFile file(outputs[i]);
            double ms = -1;
            if (file.open(QIODevice::ReadOnly)) {
                for (const QByteArray &line : file.readAll().split('\n')) {
                    const QList<QByteArray> fields = line.split(',');
                    if (fields.size() > 2 && fields[2].startsWith("task-clock"))
                        ms = fields[0].toDouble();
                }
            }
            shares.push_back(ms < 0 ? -1 : ms / 10 / seconds);
        }
        return shares;
    }
    std::vector<double> before;
    for (const pid_t pid : pids)
        before.push_back(threadsCpu(pid));
    const qint64 started = monotonicNs();
    sleep(unsigned(seconds));
    const double elapsed = double(monotonicNs() - started) / 1e9;
    for (size_t i = 0; i < pids.size(); ++i)
        shares.push_back(100 * (threadsCpu(pids[i]) - before[i]) / elapsed);
    return shares;
}

// ---- the app's home ----

// The person's data: the session's database with `count` stopped entries,
// one every three hours up to now, and a timer started 25 minutes ago.
void writeHome(const QString &dataFolder, const Credentials &session)
{
    AppModel::Environment env = bench::environment(QDir::tempPath(), session);
    env.dataFolder = dataFolder;
    AppModel model(std::move(env));
    model.activate(session);
    const qint64 now = model.currentSecond();
    const Days days = model.days();
    std::vector<TimeEntry> entries;
    for (int i = 0; i < historySize; ++i) {
        TimeEntry e = bench::entry(i, model.memberId());
        e.startAt = now - qint64(historySize - i) * 3 * 3600 - 1800;
        e.endAt = e.startAt + 1800;
        e.localDate = days.dayKey(e.startAt);
        entries.push_back(e);
    }
    TimeEntry running = bench::entry(historySize, model.memberId());
    running.description = QStringLiteral("Benchmark");
    running.startAt = now - 25 * 60;
    running.endAt.reset();
    running.localDate = days.dayKey(running.startAt);
    running.updatedAt = running.startAt;
    entries.push_back(running);
    model.db()->write([&](Db &db) { EntryStore::saveRows(db, entries); });
    model.teardown();
}

std::vector<std::string> childEnvironment(const QString &home)
{
    std::vector<std::string> env;
    const QStringList own {QStringLiteral("HOME"), QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("XDG_DATA_HOME"),
        QStringLiteral("XDG_CACHE_HOME"), QStringLiteral("XDG_STATE_HOME"), QStringLiteral("XDG_RUNTIME_DIR"),
        QStringLiteral("LANG"), QStringLiteral("LC_ALL"), QStringLiteral("LANGUAGE"),
        QStringLiteral("KESTRELMOOR_HOME")};
    for (char **e = environ; *e; ++e) {
        const QString entry = QString::fromLocal8Bit(*e);
        if (!own.contains(entry.section(u'=', 0, 0)))
            env.push_back(*e);
    }
    const auto add
        = [&](const char *name, const QString &value) { env.push_back(std::string(name) + "=" + value.toStdString()); };
    add("HOME", home);
    add("XDG_CONFIG_HOME", home + QStringLiteral("/config"));
    add("XDG_DATA_HOME", home + QStringLiteral("/data"));
    add("XDG_CACHE_HOME", home + QStringLiteral("/cache"));
    add("XDG_STATE_HOME", home + QStringLiteral("/state"));
    add("XDG_RUNTIME_DIR", home + QStringLiteral("/run"));
    // Times as people here read them (the C locale's short time shows seconds).
    add("LANG", QStringLiteral("en_US.UTF-8"));
    return env;
}

QString sibling(const char *name)
{
    return QCoreApplication::applicationDirPath() + u'/' + QString::fromLatin1(name);
}

QString appProgram()
{
    // KESTREL_BENCH_APP=PATH: another build of the app (or a wrapper that execs one) is measured.
    const QString other = qEnvironmentVariable("KESTREL_BENCH_APP");
    if (!other.isEmpty())
        return QFileInfo(other).absoluteFilePath();
    const QString built = QCoreApplication::applicationDirPath() + QStringLiteral("/../src/app/kestrelmoor");
    return QFileInfo(built).canonicalFilePath();
}

using bench::sectionName;

void printRow(const char *figure, const QString &app, const QString &floor, double ratio, const char *goal)
{
    std::printf("| %-46s | %-22s | %-22s | %5.2fx | %-7s |\n", figure, qPrintable(app), qPrintable(floor), ratio, goal);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 30;
    const QString program = appProgram();
    const QString floorWindow = sibling("bench_floor_window");
    const QString floorLabel = sibling("bench_floor_label");
    const QString floorStack = sibling("bench_floor_stack");
    for (const QString &p : {program, floorWindow, floorLabel, floorStack}) {
        if (p.isEmpty() || !QFileInfo(p).isExecutable()) {
            std::fprintf(stderr,
                "build kestrelmoor, bench_floor_window, bench_floor_label and bench_floor_stack first (%s)\n",
                qPrintable(p));
            return 1;
        }
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        std::fprintf(stderr,
            "needs a display, a session bus and a keyring: run it under xvfb-run, "
            "dbus-run-session and scripts/with-keyring.sh\n");
        return 1;
    }
    DisplayWatch display;
    if (!display.open()) {
        std::fprintf(stderr, "the display has no Damage extension\n");
        return 1;
    }

    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    for (const char *sub : {"config", "data", "cache", "state", "run"})
        QDir().mkpath(home + u'/' + QString::fromLatin1(sub));
    QFile::setPermissions(home + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const std::vector<std::string> environment = childEnvironment(home);

    // The team server, idle but for the event stream and its keep-alive.
    bench::ServerThread server;
    const Credentials credentials = server.signIn(bench::credentials());
    // Signed in as after a sign-in: the session in the keyring's item.
    KeychainCredentialStore keyring;
    if (!QCoro::waitFor(keyring.save(credentials))) {
        std::fprintf(stderr, "the keyring did not keep the session\n");
        return 1;
    }
    writeHome(home + QStringLiteral("/data/") + appDisplayName(), credentials);
    QSettings settings(home + QStringLiteral("/config/Kestrelmoor/Kestrelmoor.conf"), QSettings::IniFormat);
    const auto setSection = [&](MainSection section) {
        settings.setValue(ShellSettings::section, rawValue(section));
        settings.remove(QStringLiteral("mainWindowGeometry"));
        settings.sync();
    };

    // A tray host, as a desktop has.
    Child tray;
    const QString trayer = QStandardPaths::findExecutable(QStringLiteral("trayer"));
    if (!trayer.isEmpty()) {
        tray.start(trayer, {QStringLiteral("--edge"), QStringLiteral("bottom")}, environment);
        usleep(500000);
    } else {
        std::fprintf(stderr, "no trayer: the tray item has no tray\n");
    }

    std::printf("bench_installed: %s, %d entries and a timer running, signed in from the keyring; %d start "
                "rounds; idle over %d s\n",
        qPrintable(QDir::current().relativeFilePath(program)), historySize, rounds, seconds);
    std::fflush(stdout);

    // ---- start: in turns with the floors, a warm-up of each first ----
    setSection(MainSection::Day);
    std::vector<Start> appStarts, floorStarts, stackStarts;
    const std::pair<const QString *, std::vector<Start> *> programs[]
        = {{&program, &appStarts}, {&floorWindow, &floorStarts}, {&floorStack, &stackStarts}};
    for (int round = -1; round < rounds; ++round) {
        for (int turn = 0; turn < 3; ++turn) {
            const auto &[path, starts] = programs[(turn + round + 1) % 3];
            Child child;
            const std::optional<Start> start = measureStart(display, child, *path, environment);
            if (!start)
                return 1;
            child.stop();
            display.until([] { return false; }, monotonicNs() + 200'000'000);
            if (round >= 0)
                starts->push_back(*start);
        }
    }
    const auto medianOf = [](const std::vector<Start> &starts, double Start::*field) {
        std::vector<double> values;
        for (const Start &s : starts)
            values.push_back(s.*field);
        return median(values);
    };
    const auto rangeOf = [](const std::vector<Start> &starts, double Start::*field, double scale, int decimals) {
        std::vector<double> values;
        for (const Start &s : starts)
            values.push_back(s.*field * scale);
        std::sort(values.begin(), values.end());
        return QStringLiteral("%1 (%2-%3)")
            .arg(median(values), 0, 'f', decimals)
            .arg(values.front(), 0, 'f', decimals)
            .arg(values.back(), 0, 'f', decimals);
    };

    // ---- idle: the label beside the app on each section, then closed ----
    Child label;
    if (!label.start(floorLabel, {}, environment)) {
        std::fprintf(stderr, "cannot start the label\n");
        return 1;
    }
    std::map<MainSection, std::pair<double, double>> shown; // app, label
    std::vector<double> closedApp, closedLabel;
    for (const MainSection section : allMainSections) {
        setSection(section);
        Child child;
        const std::optional<Start> start = measureStart(display, child, program, environment);
        if (!start)
            return 1;
        // The first sync, the event stream and the first ticks settle.
        display.until([] { return false; }, monotonicNs() + 6'000'000'000);
        std::fprintf(stderr, "measuring %s shown\n", sectionName(section));
        std::vector<double> shares = idleShares({child.pid, label.pid}, seconds, dir.path());
        shown[section] = {shares[0], shares[1]};
        display.close(start->window);
        bool closed = display.until(
            [&] {
                const DisplayWatch::Window *w = display.mainWindowOf(child.pid);
                return !w || w->unmapped;
            },
            monotonicNs() + 5'000'000'000);
        if (!closed) {
            std::fprintf(stderr, "the window did not close\n");
            return 1;
        }
        display.until([] { return false; }, monotonicNs() + 3'000'000'000);
        std::fprintf(stderr, "measuring %s closed to the tray\n", sectionName(section));
        shares = idleShares({child.pid, label.pid}, seconds, dir.path());
        closedApp.push_back(shares[0]);
        closedLabel.push_back(shares[1]);
        if (!child.running()) {
            std::fprintf(stderr, "the app ended\n");
            return 1;
        }
        child.stop();
    }
    label.stop();
    tray.stop();
    QCoro::waitFor(keyring.remove());

    std::printf("| %-46s | %-22s | %-22s | %6s | %-7s |\n", "figure (median (min-max))", "app", "floor, same run",
        "ratio", "goal");
    std::printf("|%s|%s|%s|%s|%s|\n", std::string(48, '-').c_str(), std::string(24, '-').c_str(),
        std::string(24, '-').c_str(), std::string(8, '-').c_str(), std::string(9, '-').c_str());
    printRow("fork to first window mapped, s", rangeOf(appStarts, &Start::mapped, 1, 3),
        rangeOf(floorStarts, &Start::mapped, 1, 3),
        medianOf(appStarts, &Start::mapped) / medianOf(floorStarts, &Start::mapped), "");
    printRow("fork to first painted frame, s", rangeOf(appStarts, &Start::drawn, 1, 3),
        rangeOf(floorStarts, &Start::drawn, 1, 3),
        medianOf(appStarts, &Start::drawn) / medianOf(floorStarts, &Start::drawn), "<= 1.5x");
    printRow("CPU from fork to 1 s after the map, ms", rangeOf(appStarts, &Start::cpu, 1000, 0),
        rangeOf(floorStarts, &Start::cpu, 1000, 0),
        medianOf(appStarts, &Start::cpu) / medianOf(floorStarts, &Start::cpu), "<= 2x");
    printRow("resident memory 1 s after the map, MB", rangeOf(appStarts, &Start::resident, 1, 1),
        rangeOf(floorStarts, &Start::resident, 1, 1),
        medianOf(appStarts, &Start::resident) / medianOf(floorStarts, &Start::resident), "<= 1.5x");
    for (const auto &[section, pair] : shown) {
        const QString figure
            = QStringLiteral("idle, shown on %1, timer running, % core").arg(QLatin1String(sectionName(section)));
        printRow(qPrintable(figure), QString::number(pair.first, 'f', 3),
            QStringLiteral("label ") + QString::number(pair.second, 'f', 3), pair.first / pair.second, "<= 1.5x");
    }
    const auto list = [](const std::vector<double> &values) {
        QStringList texts;
        for (const double v : values)
            texts << QString::number(v, 'f', 3);
        return texts.join(u' ');
    };
    double closedRatio = 0;
    {
        std::vector<double> ratios;
        for (size_t i = 0; i < closedApp.size(); ++i)
            ratios.push_back(closedApp[i] / closedLabel[i]);
        closedRatio = median(ratios);
    }
    printRow("idle, closed to the tray, timer running, % core", list(closedApp),
        QStringLiteral("label ") + list(closedLabel), closedRatio, "<= 0.3x");
    std::printf("(idle CPU from %s; the closed ratio is the median of its three stretches)\n",
        perfAvailable() ? "perf stat -e task-clock" : "/proc/<pid>/task/*/schedstat");

    std::printf("\nthe platform's stack alone (bench_floor_stack), in the same rounds:\n");
    std::printf("| %-46s | %-22s | %13s | %13s |\n", "figure (median (min-max))", "stack floor", "/ bare window",
        "app / stack");
    std::printf("|%s|%s|%s|%s|\n", std::string(48, '-').c_str(), std::string(24, '-').c_str(),
        std::string(15, '-').c_str(), std::string(15, '-').c_str());
    const auto printStackRow = [&](const char *figure, double Start::*field, double scale, int decimals) {
        const double stack = medianOf(stackStarts, field);
        std::printf("| %-46s | %-22s | %12.2fx | %12.2fx |\n", figure,
            qPrintable(rangeOf(stackStarts, field, scale, decimals)), stack / medianOf(floorStarts, field),
            medianOf(appStarts, field) / stack);
    };
    printStackRow("fork to first painted frame, s", &Start::drawn, 1, 3);
    printStackRow("CPU from fork to 1 s after the map, ms", &Start::cpu, 1000, 0);
    printStackRow("resident memory 1 s after the map, MB", &Start::resident, 1, 1);
    return 0;
}
