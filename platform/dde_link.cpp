// The link of DDE conversations to other programs, over the session bus.
//
// Each process that opens the link owns the bus name org.corvane.Dde.p<pid>
// and serves the interface org.corvane.Dde at /org/corvane/Dde (docs/dde.md).
// A conversation is named on the bus by a random 64-bit id that the process
// owning its window chose: the id is what a partner must know to reach the
// conversation, and nothing else of a process (no handle, atom or block)
// crosses the bus.
//
// Locally, a partner in another process is a proxy window (a child of one
// hidden link window). What a local window sends or posts to a proxy goes
// out as a call; a call that comes in is kept until the program next takes
// its messages (never inside a Qt pass) and is then delivered to the local
// window as the message it stands for, with the proxy as sender: the calls
// of sent messages (Initiate, Request, Data) through sendMessage, the others
// as posted messages are dispatched. While a sent message waits for the
// answer of another program, the calls of sent messages that come in are
// served; the others wait, in their order.
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/charset.h"
#include "platform/dde.h"
#include "platform/internal.h"
#include "platform/system.h"
#include "platform/user.h"

namespace corvane::win::detail {

// One conversation a server accepted, in the answer to Initiate.
struct DdeAccepted {
  quint64 id = 0;
  QString application;
  QString topic;
};

QDBusArgument& operator<<(QDBusArgument& a, const DdeAccepted& x) {
  a.beginStructure();
  a << x.id << x.application << x.topic;
  a.endStructure();
  return a;
}

const QDBusArgument& operator>>(const QDBusArgument& a, DdeAccepted& x) {
  a.beginStructure();
  a >> x.id >> x.application >> x.topic;
  a.endStructure();
  return a;
}

}  // namespace corvane::win::detail

Q_DECLARE_METATYPE(corvane::win::detail::DdeAccepted)

namespace corvane::win {
namespace detail {
namespace {

const QString kServicePrefix = QStringLiteral("org.corvane.Dde.p");
const QString kPath = QStringLiteral("/org/corvane/Dde");
const QString kInterface = QStringLiteral("org.corvane.Dde");
const QString kNoConversation = QStringLiteral("org.corvane.Dde.Error.NoConversation");
const QString kConnectionName = QStringLiteral("corvane-dde");
constexpr const char* kLinkClass = "CorvaneDdeLink";
constexpr const char* kProxyClass = "CorvaneDdeProxy";
constexpr int kDefaultTimeoutMs = 10000;
constexpr int kLateAnswerMs = 30000;

// Texts are cut to these lengths as they arrive.
constexpr int kApplicationLimit = 29;
constexpr int kTopicLimit = 39;
constexpr int kItemLimit = 39;
constexpr int kDataLimit = 255;

// An incoming initiate being offered to the local windows: who accepted.
struct Offer {
  Hwnd server = 0;
  std::string application, topic;
};

// An incoming request being served: the data the local window sends back
// for the item while it handles the request is the answer.
struct Serving {
  Hwnd local = 0;
  std::string item;
  bool answered = false;
  std::string data;
};

struct Proxy {
  QString peer;              // the partner program's unique bus name
  uint64_t remote = 0;       // its conversation id
  bool watched = false;      // a Corvane program: its leaving the bus ends the conversations
  bool gone = false;         // it has left
  std::vector<Hwnd> locals;  // the local windows in conversation with it
  std::vector<std::vector<Offer>*> offers;  // initiates being offered (innermost last)
  std::vector<Serving*> serving;            // requests being served
};

class Endpoint final : public QDBusVirtualObject {
 public:
  QString introspect(const QString& path) const override;
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
};

struct Link {
  std::optional<QDBusConnection> bus;
  std::unique_ptr<Endpoint> endpoint;
  QString ownName;
  Hwnd window = 0;  // the hidden parent of the proxies
  int timeoutMs = kDefaultTimeoutMs;
  std::map<Hwnd, Proxy> proxies;
  std::map<uint64_t, Hwnd> windowById;
  std::map<Hwnd, uint64_t> idByWindow;
  std::deque<QDBusMessage> incoming;
  std::map<QString, std::unique_ptr<QDBusServiceWatcher>> watchers;
  std::deque<QString> left;  // peers that left the bus, to be told to their conversations
  // The parent of the watchers of initiates answered too late.
  std::unique_ptr<QObject> late = std::make_unique<QObject>();
};

Link* gLink = nullptr;
std::string gProblem;

// ---- Small helpers ------------------------------------------------------------------

std::string ansiOf(const QString& s, int limit) {
  std::string a = charset::ansiFromUtf8Lossy(s.toStdString());
  if (a.size() > static_cast<size_t>(limit)) a.resize(static_cast<size_t>(limit));
  return a;
}

QString textOf(const std::string& ansi) {
  return QString::fromStdString(charset::utf8FromAnsi(ansi));
}

bool sameName(const std::string& a, const std::string& b) {
  return charset::ansiUpper(a) == charset::ansiUpper(b);
}

Atom addAtom(const std::string& name) { return name.empty() ? 0 : globalAddAtom(name.c_str()); }

void deleteAtom(Atom atom) {
  if (atom) globalDeleteAtom(atom);
}

Proxy* proxyOf(Hwnd hwnd) {
  if (!gLink) return nullptr;
  auto it = gLink->proxies.find(hwnd);
  return it == gLink->proxies.end() ? nullptr : &it->second;
}

bool bound(const Proxy& p, Hwnd local) {
  return std::find(p.locals.begin(), p.locals.end(), local) != p.locals.end();
}

// The id of a local window in conversations with other programs, made on
// first use.
uint64_t idOf(Hwnd hwnd) {
  auto it = gLink->idByWindow.find(hwnd);
  if (it != gLink->idByWindow.end()) return it->second;
  uint64_t id = 0;
  while (id == 0 || gLink->windowById.count(id)) id = QRandomGenerator::system()->generate64();
  gLink->idByWindow[hwnd] = id;
  gLink->windowById[id] = hwnd;
  return id;
}

uint64_t knownIdOf(Hwnd hwnd) {
  auto it = gLink->idByWindow.find(hwnd);
  return it == gLink->idByWindow.end() ? 0 : it->second;
}

void forgetId(Hwnd hwnd) {
  auto it = gLink->idByWindow.find(hwnd);
  if (it == gLink->idByWindow.end()) return;
  gLink->windowById.erase(it->second);
  gLink->idByWindow.erase(it);
}

void bind(Hwnd proxy, Hwnd local) {
  Proxy* p = proxyOf(proxy);
  if (p && !bound(*p, local)) p->locals.push_back(local);
}

// A local window leaves the proxy's conversation; when it takes part in
// no other, its id is forgotten and calls to it are refused.
void unbind(Hwnd proxy, Hwnd local) {
  Proxy* p = proxyOf(proxy);
  if (!p) return;
  p->locals.erase(std::remove(p->locals.begin(), p->locals.end(), local), p->locals.end());
  for (const auto& [h, other] : gLink->proxies) {
    if (bound(other, local)) return;
  }
  forgetId(local);
}

// A proxy goes when no local window converses through it and nothing is
// under way through it.
void dropIfIdle(Hwnd proxy) {
  Proxy* p = proxyOf(proxy);
  if (p && p->locals.empty() && p->offers.empty() && p->serving.empty()) destroyWindow(proxy);
}

std::vector<Hwnd> topLevelWindows() {
  std::vector<std::pair<uint64_t, Hwnd>> found;
  forEachWindow([&](WindowRec* w) {
    if (!(w->style & WS_CHILD) && !w->destroying && (!gLink || w->hwnd != gLink->window)) {
      found.emplace_back(w->order, w->hwnd);
    }
  });
  std::sort(found.begin(), found.end());
  std::vector<Hwnd> out;
  for (const auto& f : found) out.push_back(f.second);
  return out;
}

LResult proxyProc(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam);

LResult linkWindowProc(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam) {
  return defWindowProc(hwnd, message, wParam, lParam);
}

void registerClasses() {
  // The classes outlive a closed link; registering them again just fails.
  WndClass c;
  c.wndProc = &linkWindowProc;
  c.instance = programInstance();
  c.className = kLinkClass;
  registerClass(c);
  c.wndProc = &proxyProc;
  c.className = kProxyClass;
  registerClass(c);
}

// ---- Peers ----------------------------------------------------------------------------

// Whether a bus connection is a Corvane program: the owner of the name of
// its process. Other callers (a shell script's gdbus call has a
// connection of its own for each call) are not watched.
bool isCorvaneProgram(const QString& peer) {
  QDBusConnectionInterface* bus = gLink->bus->interface();
  const QDBusReply<uint> pid = bus->servicePid(peer);
  if (!pid.isValid()) return false;
  const QString name = kServicePrefix + QString::number(pid.value());
  const QDBusReply<bool> registered = bus->isServiceRegistered(name);
  if (!registered.isValid() || !registered.value()) return false;
  const QDBusReply<QString> owner = bus->serviceOwner(name);
  return owner.isValid() && owner.value() == peer;
}

void peerLeft(const QString& peer) {
  if (!gLink) return;
  gLink->left.push_back(peer);
  noteQueued();
}

void watch(const QString& peer) {
  if (gLink->watchers.count(peer)) return;
  auto w = std::make_unique<QDBusServiceWatcher>(peer, *gLink->bus,
                                                 QDBusServiceWatcher::WatchForUnregistration);
  QObject::connect(w.get(), &QDBusServiceWatcher::serviceUnregistered,
                   [](const QString& s) { peerLeft(s); });
  gLink->watchers[peer] = std::move(w);
  const QDBusReply<bool> there = gLink->bus->interface()->isServiceRegistered(peer);
  if (!there.isValid() || !there.value()) peerLeft(peer);
}

Hwnd newProxy(const QString& peer, uint64_t remote, bool watched) {
  const Hwnd h =
      createWindow(kProxyClass, "", WS_CHILD, 0, 0, 0, 0, gLink->window, 0, programInstance());
  if (!h || !gLink) return 0;
  Proxy p;
  p.peer = peer;
  p.remote = remote;
  p.watched = watched;
  gLink->proxies[h] = std::move(p);
  if (watched) watch(peer);
  return h;
}

// The conversations of a peer that left end as if it had terminated them.
void tellLeft(const QString& peer) {
  gLink->watchers.erase(peer);
  std::vector<Hwnd> idle;
  for (auto& [h, p] : gLink->proxies) {
    if (p.peer != peer || p.gone) continue;
    p.gone = true;
    if (p.locals.empty()) idle.push_back(h);
    for (Hwnd local : p.locals) {
      if (isWindow(local)) postMessage(local, WM_DDE_TERMINATE, h, 0);
    }
  }
  for (Hwnd h : idle) dropIfIdle(h);
}

// ---- Calls out ------------------------------------------------------------------------

QDBusMessage callTo(const QString& peer, const QString& member, const QList<QVariant>& arguments) {
  QDBusMessage m = QDBusMessage::createMethodCall(peer, kPath, kInterface, member);
  m.setAutoStartService(false);
  m.setArguments(arguments);
  return m;
}

void serveIncoming(bool sentOnly);

// Waits for the answers of calls, serving the calls of sent messages that
// come in meanwhile, until all are there or `milliseconds` have passed.
void waitFor(std::vector<QDBusPendingCall>& calls, int milliseconds) {
  auto allDone = [&] {
    return std::all_of(calls.begin(), calls.end(),
                       [](const QDBusPendingCall& c) { return c.isFinished(); });
  };
  // Each finished call posts an event that ends the wait in Qt's loop.
  std::vector<std::unique_ptr<QDBusPendingCallWatcher>> wakers;
  for (const QDBusPendingCall& c : calls)
    wakers.push_back(std::make_unique<QDBusPendingCallWatcher>(c));
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (!allDone()) {
    const auto now = Clock::now();
    if (now >= deadline) break;
    serveIncoming(true);
    if (!gLink || allDone()) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
    waitForEvents(static_cast<int>(std::min<long long>(left, 50)));
  }
}

// A call for a message a local window sent to a proxy: the partner's
// answer, or nothing when it has gone, refused or did not answer in time.
std::optional<QList<QVariant>> exchange(Hwnd proxy, Hwnd local, const QString& member,
                                        QList<QVariant> arguments) {
  Proxy* p = proxyOf(proxy);
  if (!p || p->gone || !bound(*p, local)) return std::nullopt;
  arguments.prepend(QVariant::fromValue<quint64>(knownIdOf(local)));
  arguments.prepend(QVariant::fromValue<quint64>(p->remote));
  std::vector<QDBusPendingCall> calls{
      gLink->bus->asyncCall(callTo(p->peer, member, arguments), gLink->timeoutMs)};
  // Qt gives up on the call at the timeout; the wait's own limit is a backstop.
  waitFor(calls, gLink->timeoutMs + 1000);
  if (!gLink || !calls[0].isFinished()) return std::nullopt;
  const QDBusMessage reply = calls[0].reply();
  if (reply.type() != QDBusMessage::ReplyMessage) return std::nullopt;
  return reply.arguments();
}

// A call for a message a local window posted to a proxy: sent without
// waiting.
void forward(Hwnd proxy, Hwnd local, const QString& member, QList<QVariant> arguments) {
  Proxy* p = proxyOf(proxy);
  if (!p || p->gone || !bound(*p, local)) return;
  arguments.prepend(QVariant::fromValue<quint64>(knownIdOf(local)));
  arguments.prepend(QVariant::fromValue<quint64>(p->remote));
  gLink->bus->send(callTo(p->peer, member, arguments));
}

// Data that came back from a partner, for a local window.
void deliverData(Hwnd proxy, Hwnd local, const std::string& item, const std::string& text,
                 bool send) {
  const Hglobal block = ddeMakeDataBlock(text, kDdeRelease);
  const Atom atom = addAtom(item);
  if (!block) {
    deleteAtom(atom);
    return;
  }
  const bool taken = send ? sendMessage(local, WM_DDE_DATA, proxy, makeLong(block, atom)) != 0
                          : postMessage(local, WM_DDE_DATA, proxy, makeLong(block, atom));
  if (!taken) {
    globalFree(block);
    deleteAtom(atom);
  }
}

// What a local window sends or posts to a partner in another process.
LResult proxyProc(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam) {
  if (message == WM_DESTROY) {
    if (gLink && gLink->proxies.count(hwnd)) {
      const std::vector<Hwnd> locals = gLink->proxies[hwnd].locals;
      for (Hwnd local : locals) unbind(hwnd, local);
      gLink->proxies.erase(hwnd);
    }
    return 0;
  }
  Proxy* p = proxyOf(hwnd);
  if (!p) return defWindowProc(hwnd, message, wParam, lParam);
  const Atom atom = hiWord(static_cast<uint32_t>(lParam));
  const uint16_t low = loWord(static_cast<uint32_t>(lParam));
  switch (message) {
    case WM_DDE_ACK: {
      if (inSendMessage()) {
        // The answer to an initiate offered through this proxy; its atoms
        // stay the server's.
        if (p->offers.empty()) return 0;
        p->offers.back()->push_back(
            {wParam, ddeAtomText(low, kApplicationLimit), ddeAtomText(atom, kTopicLimit)});
        return 1;
      }
      const std::string item = ddeAtomText(atom, kItemLimit);
      deleteAtom(atom);
      forward(hwnd, wParam, QStringLiteral("Acknowledge"),
              {textOf(item), (low & kDdeAckPositive) != 0});
      return 0;
    }
    case WM_DDE_TERMINATE:
      forward(hwnd, wParam, QStringLiteral("Terminate"), {});
      unbind(hwnd, wParam);
      dropIfIdle(hwnd);
      return 0;
    case WM_DDE_ADVISE: {
      uint16_t flags = 0;
      ddeReadAdviseBlock(low, &flags);
      globalFree(low);
      const std::string item = ddeAtomText(atom, kItemLimit);
      deleteAtom(atom);
      forward(hwnd, wParam, QStringLiteral("Advise"),
              {textOf(item), (flags & kDdeAckRequested) != 0});
      return 0;
    }
    case WM_DDE_UNADVISE: {
      const std::string item = ddeAtomText(atom, kItemLimit);
      deleteAtom(atom);
      forward(hwnd, wParam, QStringLiteral("Unadvise"), {textOf(item)});
      return 0;
    }
    case WM_DDE_REQUEST: {
      const bool sent = inSendMessage();
      const std::string item = ddeAtomText(atom, kItemLimit);
      deleteAtom(atom);
      const auto answer = exchange(hwnd, wParam, QStringLiteral("Request"), {textOf(item)});
      if (!answer || answer->size() != 2 || !answer->at(0).toBool()) return 0;
      if (proxyOf(hwnd))
        deliverData(hwnd, wParam, item, ansiOf(answer->at(1).toString(), kDataLimit), sent);
      return 1;
    }
    case WM_DDE_DATA: {
      DdeData d;
      ddeReadDataBlock(low, &d);
      const std::string item = ddeAtomText(atom, kItemLimit);
      const bool ack = (d.flags & kDdeAckRequested) != 0, release = (d.flags & kDdeRelease) != 0;
      if (!inSendMessage()) {
        // Posted: this window is its receiver.
        deleteAtom(atom);
        if (release) globalFree(low);
        forward(hwnd, wParam, QStringLiteral("Data"), {textOf(item), textOf(d.text), ack, release});
        return 0;
      }
      for (auto it = p->serving.rbegin(); it != p->serving.rend(); ++it) {
        Serving& s = **it;
        if (s.local != wParam || s.answered || !sameName(s.item, item)) continue;
        s.answered = true;
        s.data = d.text;
        globalFree(low);
        deleteAtom(atom);
        return 1;
      }
      const auto answer = exchange(hwnd, wParam, QStringLiteral("Data"),
                                   {textOf(item), textOf(d.text), ack, release});
      if (!answer || answer->size() != 1 || !answer->at(0).toBool()) return 0;
      globalFree(low);
      deleteAtom(atom);
      return 1;
    }
    default: return defWindowProc(hwnd, message, wParam, lParam);
  }
}

// ---- Calls in -------------------------------------------------------------------------

// The signature of each method, and whether it stands for a sent message.
struct Method {
  const char* name;
  const char* signature;
  bool sent;
};
constexpr Method kMethods[] = {
    {"Initiate", "tss", true},      {"Request", "tts", true},  {"Data", "ttssbb", true},
    {"Terminate", "tt", false},     {"Advise", "ttsb", false}, {"Unadvise", "tts", false},
    {"Acknowledge", "ttsb", false},
};

const Method* methodOf(const QString& member) {
  for (const Method& m : kMethods) {
    if (member == QLatin1String(m.name)) return &m;
  }
  return nullptr;
}

void reply(const QDBusMessage& call, const QList<QVariant>& values = {}) {
  if (gLink && call.isReplyRequired()) gLink->bus->send(call.createReply(values));
}

void refuse(const QDBusMessage& call, const QString& name, const QString& text) {
  if (gLink && call.isReplyRequired()) gLink->bus->send(call.createErrorReply(name, text));
}

// The local window a call is for and the proxy it comes through: `to` must
// name a live local conversation and `from` its partner there.
bool resolve(const QDBusMessage& call, Hwnd* local, Hwnd* proxy) {
  const uint64_t to = call.arguments().at(0).toULongLong();
  const uint64_t from = call.arguments().at(1).toULongLong();
  auto it = gLink->windowById.find(to);
  if (it != gLink->windowById.end() && !isWindow(it->second)) {
    forgetId(it->second);
    it = gLink->windowById.end();
  }
  if (it != gLink->windowById.end()) {
    for (const auto& [h, p] : gLink->proxies) {
      if (!p.gone && p.remote == from && bound(p, it->second) &&
          (!p.watched || p.peer == call.service())) {
        *local = it->second;
        *proxy = h;
        return true;
      }
    }
  }
  refuse(call, kNoConversation, QStringLiteral("no such conversation"));
  return false;
}

// A posted message that came in: dispatched as if it came off the queue.
void dispatchLocal(Hwnd local, uint16_t message, Hwnd proxy, LParam lParam) {
  Msg m;
  m.hwnd = local;
  m.message = message;
  m.wParam = proxy;
  m.lParam = lParam;
  m.time = getTickCount();
  dispatchMessage(m);
}

void serveInitiate(const QDBusMessage& call) {
  const QList<QVariant> a = call.arguments();
  const std::string application = ansiOf(a.at(1).toString(), kApplicationLimit);
  const std::string topic = ansiOf(a.at(2).toString(), kTopicLimit);
  const QString peer = call.service();
  const uint64_t from = a.at(0).toULongLong();
  Hwnd proxy = 0;
  for (const auto& [h, p] : gLink->proxies) {
    if (p.peer == peer && p.remote == from && !p.gone) proxy = h;
  }
  if (!proxy) proxy = newProxy(peer, from, isCorvaneProgram(peer));
  if (!proxy) {
    refuse(call, QStringLiteral("org.corvane.Dde.Error.Failed"),
           QStringLiteral("no window for the conversation"));
    return;
  }
  std::vector<Offer> offers;
  proxyOf(proxy)->offers.push_back(&offers);
  const Atom aApplication = addAtom(application), aTopic = addAtom(topic);
  for (Hwnd w : topLevelWindows()) {
    if (isWindow(w)) sendMessage(w, WM_DDE_INITIATE, proxy, makeLong(aApplication, aTopic));
  }
  deleteAtom(aApplication);
  deleteAtom(aTopic);
  if (!gLink) return;
  QList<DdeAccepted> accepted;
  if (Proxy* p = proxyOf(proxy)) {
    p->offers.erase(std::remove(p->offers.begin(), p->offers.end(), &offers), p->offers.end());
    for (const Offer& o : offers) {
      if (!isWindow(o.server)) continue;
      bind(proxy, o.server);
      accepted.push_back({idOf(o.server), textOf(o.application), textOf(o.topic)});
    }
    dropIfIdle(proxy);
  }
  reply(call, {QVariant::fromValue(accepted)});
}

void serveRequest(const QDBusMessage& call) {
  Hwnd local = 0, proxy = 0;
  if (!resolve(call, &local, &proxy)) return;
  Serving s;
  s.local = local;
  s.item = ansiOf(call.arguments().at(2).toString(), kItemLimit);
  proxyOf(proxy)->serving.push_back(&s);
  sendMessage(local, WM_DDE_REQUEST, proxy, makeLong(CF_TEXT, addAtom(s.item)));
  if (Proxy* p = proxyOf(proxy)) {
    p->serving.erase(std::remove(p->serving.begin(), p->serving.end(), &s), p->serving.end());
    dropIfIdle(proxy);
  }
  reply(call, {s.answered, textOf(s.data)});
}

void serveData(const QDBusMessage& call) {
  Hwnd local = 0, proxy = 0;
  if (!resolve(call, &local, &proxy)) return;
  const QList<QVariant> a = call.arguments();
  const uint16_t flags = static_cast<uint16_t>((a.at(4).toBool() ? kDdeAckRequested : 0) |
                                               (a.at(5).toBool() ? kDdeRelease : 0));
  const Hglobal block = ddeMakeDataBlock(ansiOf(a.at(3).toString(), kDataLimit), flags);
  const Atom atom = addAtom(ansiOf(a.at(2).toString(), kItemLimit));
  const bool taken = block && sendMessage(local, WM_DDE_DATA, proxy, makeLong(block, atom)) != 0;
  if (!taken) {
    if (block) globalFree(block);
    deleteAtom(atom);
  }
  reply(call, {taken});
}

void servePosted(const QDBusMessage& call) {
  Hwnd local = 0, proxy = 0;
  if (!resolve(call, &local, &proxy)) return;
  reply(call);
  const QList<QVariant> a = call.arguments();
  const QString member = call.member();
  if (member == QLatin1String("Terminate")) {
    dispatchLocal(local, WM_DDE_TERMINATE, proxy, 0);
    return;
  }
  const Atom item = addAtom(ansiOf(a.at(2).toString(), kItemLimit));
  if (member == QLatin1String("Advise")) {
    const Hglobal block = ddeMakeAdviseBlock(a.at(3).toBool() ? kDdeAckRequested : 0);
    if (!block) {
      deleteAtom(item);
      return;
    }
    dispatchLocal(local, WM_DDE_ADVISE, proxy, makeLong(block, item));
  } else if (member == QLatin1String("Unadvise")) {
    dispatchLocal(local, WM_DDE_UNADVISE, proxy, makeLong(CF_TEXT, item));
  } else {
    dispatchLocal(local, WM_DDE_ACK, proxy, makeLong(a.at(3).toBool() ? kDdeAckPositive : 0, item));
  }
}

void serveCall(const QDBusMessage& call) {
  const QString member = call.member();
  if (member == QLatin1String("Initiate"))
    serveInitiate(call);
  else if (member == QLatin1String("Request"))
    serveRequest(call);
  else if (member == QLatin1String("Data"))
    serveData(call);
  else
    servePosted(call);
}

bool standsForSent(const QDBusMessage& call) {
  const Method* m = methodOf(call.member());
  return m && m->sent;
}

void serveIncoming(bool sentOnly) {
  if (inQtPass()) return;
  while (gLink && !gLink->left.empty()) {
    const QString peer = gLink->left.front();
    gLink->left.pop_front();
    tellLeft(peer);
  }
  while (gLink) {
    auto& q = gLink->incoming;
    auto it = sentOnly ? std::find_if(q.begin(), q.end(), standsForSent) : q.begin();
    if (it == q.end()) return;
    const QDBusMessage call = *it;
    q.erase(it);
    serveCall(call);
  }
}

// The interface as introspection XML (what gdbus and busctl read the
// argument types from).
const char kInterfaceXml[] =
    "  <interface name=\"org.corvane.Dde\">\n"
    "    <method name=\"Initiate\">\n"
    "      <arg name=\"from\" type=\"t\" direction=\"in\"/>\n"
    "      <arg name=\"application\" type=\"s\" direction=\"in\"/>\n"
    "      <arg name=\"topic\" type=\"s\" direction=\"in\"/>\n"
    "      <arg name=\"accepted\" type=\"a(tss)\" direction=\"out\"/>\n"
    "    </method>\n"
    "    <method name=\"Request\">\n"
    "      <arg name=\"to\" type=\"t\" direction=\"in\"/>\n"
    "      <arg name=\"from\" type=\"t\" direction=\"in\"/>\n"
    "      <arg name=\"item\" type=\"s\" direction=\"in\"/>\n"
    "      <arg name=\"answered\" type=\"b\" direction=\"out\"/>\n"
    "      <arg name=\"data\" type=\"s\" direction=\"out\"/>\n"
    "    </method>\n"
    "    <method name=\"Data\">\n"
    "      <arg name=\"to\" type=\"t\" direction=\"in\"/>\n"
    "      <arg name=\"from\" type=\"t\" direction=\"in\"/>\n"
    "      <arg name=\"item\" type=\"s\" direction=\"in\"/>\n"
    "      <arg name=\"data\" type=\"s\" direction=\"in\"/>\n"
    "      <arg name=\"ackRequested\" type=\"b\" direction=\"in\"/>\n"
    "      <arg name=\"release\" type=\"b\" direction=\"in\"/>\n"
    "      <arg name=\"taken\" type=\"b\" direction=\"out\"/>\n"
    "    </method>\n"
    "    <method name=\"Terminate\">\n"
    "      <arg name=\"to\" type=\"t\" direction=\"in\"/>\n"
    "      <arg name=\"from\" type=\"t\" direction=\"in\"/>\n"
    "    </method>\n"
    "    <method name=\"Advise\">\n"
    "      <arg name=\"to\" type=\"t\" direction=\"in\"/>\n"
    "      <arg name=\"from\" type=\"t\" direction=\"in\"/>\n"
    "      <arg name=\"item\" type=\"s\" direction=\"in\"/>\n"
    "      <arg name=\"ackRequested\" type=\"b\" direction=\"in\"/>\n"
    "    </method>\n"
    "    <method name=\"Unadvise\">\n"
    "      <arg name=\"to\" type=\"t\" direction=\"in\"/>\n"
    "      <arg name=\"from\" type=\"t\" direction=\"in\"/>\n"
    "      <arg name=\"item\" type=\"s\" direction=\"in\"/>\n"
    "    </method>\n"
    "    <method name=\"Acknowledge\">\n"
    "      <arg name=\"to\" type=\"t\" direction=\"in\"/>\n"
    "      <arg name=\"from\" type=\"t\" direction=\"in\"/>\n"
    "      <arg name=\"item\" type=\"s\" direction=\"in\"/>\n"
    "      <arg name=\"positive\" type=\"b\" direction=\"in\"/>\n"
    "    </method>\n"
    "  </interface>\n";

const char kIntrospectableXml[] =
    "  <interface name=\"org.freedesktop.DBus.Introspectable\">\n"
    "    <method name=\"Introspect\">\n"
    "      <arg name=\"xml_data\" type=\"s\" direction=\"out\"/>\n"
    "    </method>\n"
    "  </interface>\n";

QString Endpoint::introspect(const QString&) const { return QString::fromLatin1(kInterfaceXml); }

// Runs inside a Qt pass: the call is checked and kept for later.
bool Endpoint::handleMessage(const QDBusMessage& call, const QDBusConnection&) {
  if (!gLink || call.type() != QDBusMessage::MethodCallMessage) return false;
  if (call.interface() == QLatin1String("org.freedesktop.DBus.Introspectable") &&
      call.member() == QLatin1String("Introspect")) {
    reply(call,
          {QStringLiteral(
               "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
               "\"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n<node>\n") +
           QString::fromLatin1(kInterfaceXml) + QString::fromLatin1(kIntrospectableXml) +
           QStringLiteral("</node>\n")});
    return true;
  }
  if (!call.interface().isEmpty() && call.interface() != kInterface) {
    refuse(call, QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
           QStringLiteral("no interface ") + call.interface());
    return true;
  }
  const Method* m = methodOf(call.member());
  if (!m) {
    refuse(call, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
           QStringLiteral("no method ") + call.member());
    return true;
  }
  if (call.signature() != QLatin1String(m->signature)) {
    refuse(call, QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
           call.member() + QStringLiteral(" takes (") + QLatin1String(m->signature) +
               QStringLiteral(")"));
    return true;
  }
  gLink->incoming.push_back(call);
  noteQueued();
  return true;
}

// The session bus's address: DBUS_SESSION_BUS_ADDRESS, else the user's
// socket in XDG_RUNTIME_DIR; empty when there is none.
QString sessionBusAddress() {
  const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  if (!address.isEmpty()) return QString::fromLocal8Bit(address);
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (runtime.isEmpty()) return {};
  const std::string socket = runtime.toStdString() + "/bus";
  struct stat info {};
  if (stat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return {};
  return QStringLiteral("unix:path=") + QString::fromStdString(socket);
}

}  // namespace

bool ddeCallsWaiting() { return gLink && (!gLink->incoming.empty() || !gLink->left.empty()); }

void serveDdeCalls() { serveIncoming(false); }

}  // namespace detail

using namespace detail;

bool ddeOpenLink() {
  if (gLink) return true;
  gProblem.clear();
  if (!qtRunning()) {
    gProblem = "DDE reaches no other program: the window system is not running";
    return false;
  }
  const QString address = sessionBusAddress();
  if (address.isEmpty()) {
    gProblem =
        "DDE reaches no other program: there is no session bus (DBUS_SESSION_BUS_ADDRESS is not "
        "set)";
    return false;
  }
  QDBusConnection bus = QDBusConnection::connectToBus(address, kConnectionName);
  if (!bus.isConnected()) {
    gProblem = "DDE reaches no other program: the session bus cannot be reached (" +
               bus.lastError().message().toStdString() + ")";
    QDBusConnection::disconnectFromBus(kConnectionName);
    return false;
  }
  qDBusRegisterMetaType<DdeAccepted>();
  qDBusRegisterMetaType<QList<DdeAccepted>>();
  auto link = std::make_unique<Link>();
  link->bus = bus;
  link->ownName = kServicePrefix + QString::number(getpid());
  link->endpoint = std::make_unique<Endpoint>();
  if (!bus.registerVirtualObject(kPath, link->endpoint.get()) ||
      !bus.registerService(link->ownName)) {
    gProblem = "DDE reaches no other program: the name " + link->ownName.toStdString() +
               " cannot be registered on the session bus";
    bus.unregisterObject(kPath);
    link.reset();
    QDBusConnection::disconnectFromBus(kConnectionName);
    return false;
  }
  const int timeout = getProfileInt("dde", "timeout", kDefaultTimeoutMs);
  link->timeoutMs = std::clamp(timeout, 1, 3600 * 1000);
  gLink = link.release();
  registerClasses();
  gLink->window = createWindow(kLinkClass, "", WS_POPUP, 0, 0, 0, 0, 0, 0, programInstance());
  if (!gLink->window) {
    gProblem = "DDE reaches no other program: its window cannot be made";
    ddeCloseLink();
    return false;
  }
  return true;
}

std::string ddeLinkProblem() { return gProblem; }

void ddeCloseLink() {
  if (!gLink) return;
  std::unique_ptr<Link> link(gLink);
  const Hwnd window = link->window;
  // The proxies go with their parent; the table goes first, so that their
  // WM_DESTROY finds nothing to do.
  gLink = nullptr;
  if (isWindow(window)) destroyWindow(window);
  link->watchers.clear();
  // What was sent without waiting (answers, terminates) must reach the bus
  // before the connection goes: a call to the bus answered means that all
  // sent before it has been written.
  link->bus->interface()->isServiceRegistered(link->ownName);
  link->bus->unregisterService(link->ownName);
  link->bus->unregisterObject(kPath);
  link->endpoint.reset();
  link->bus.reset();
  QDBusConnection::disconnectFromBus(kConnectionName);
}

void ddeBroadcastInitiate(Hwnd client, Atom application, Atom topic) {
  for (Hwnd w : topLevelWindows()) {
    if (isWindow(w)) sendMessage(w, WM_DDE_INITIATE, client, makeLong(application, topic));
  }
  if (!gLink || !isWindow(client)) return;
  const QString applicationText = textOf(ddeAtomText(application, 255));
  const QString topicText = textOf(ddeAtomText(topic, 255));
  // Every other program that serves the interface, by its unique name.
  const QString own = gLink->bus->baseService();
  std::vector<QString> peers;
  const QDBusReply<QStringList> names = gLink->bus->interface()->registeredServiceNames();
  for (const QString& name : names.isValid() ? names.value() : QStringList()) {
    if (!name.startsWith(kServicePrefix) || name == gLink->ownName) continue;
    const QDBusReply<QString> owner = gLink->bus->interface()->serviceOwner(name);
    if (!owner.isValid() || owner.value() == own) continue;
    if (std::find(peers.begin(), peers.end(), owner.value()) == peers.end())
      peers.push_back(owner.value());
  }
  if (peers.empty()) return;
  const uint64_t from = idOf(client);
  std::vector<QDBusPendingCall> calls;
  // Qt waits longer than the broadcast does, so that an answer that comes
  // too late is still seen (and what it accepted ended again).
  for (const QString& peer : peers) {
    calls.push_back(gLink->bus->asyncCall(
        callTo(peer, QStringLiteral("Initiate"),
               {QVariant::fromValue<quint64>(from), applicationText, topicText}),
        gLink->timeoutMs + kLateAnswerMs));
  }
  waitFor(calls, gLink->timeoutMs);
  for (size_t k = 0; k < calls.size() && gLink; ++k) {
    const QString& peer = peers[k];
    auto endOf = [&](uint64_t id) {
      if (gLink)
        gLink->bus->send(
            callTo(peer, QStringLiteral("Terminate"),
                   {QVariant::fromValue<quint64>(id), QVariant::fromValue<quint64>(from)}));
    };
    if (!calls[k].isFinished()) {
      // An answer that comes too late: whatever it accepted is ended again.
      auto* late = new QDBusPendingCallWatcher(calls[k], gLink->late.get());
      QObject::connect(
          late, &QDBusPendingCallWatcher::finished, [peer, from](QDBusPendingCallWatcher* w) {
            const QDBusMessage m = w->reply();
            if (gLink && m.type() == QDBusMessage::ReplyMessage && !m.arguments().isEmpty()) {
              for (const DdeAccepted& a : qdbus_cast<QList<DdeAccepted>>(m.arguments().at(0))) {
                gLink->bus->send(callTo(
                    peer, QStringLiteral("Terminate"),
                    {QVariant::fromValue<quint64>(a.id), QVariant::fromValue<quint64>(from)}));
              }
            }
            w->deleteLater();
          });
      continue;
    }
    const QDBusMessage m = calls[k].reply();
    if (m.type() != QDBusMessage::ReplyMessage || m.signature() != QLatin1String("a(tss)"))
      continue;
    for (const DdeAccepted& a : qdbus_cast<QList<DdeAccepted>>(m.arguments().at(0))) {
      if (!gLink || !isWindow(client)) {
        endOf(a.id);
        continue;
      }
      const Hwnd proxy = newProxy(peer, a.id, true);
      if (!proxy) {
        endOf(a.id);
        continue;
      }
      bind(proxy, client);
      const Atom aApplication = addAtom(ansiOf(a.application, kApplicationLimit));
      const Atom aTopic = addAtom(ansiOf(a.topic, kTopicLimit));
      const bool taken =
          sendMessage(client, WM_DDE_ACK, proxy, makeLong(aApplication, aTopic)) != 0;
      deleteAtom(aApplication);
      deleteAtom(aTopic);
      if (!taken && proxyOf(proxy)) {
        forward(proxy, client, QStringLiteral("Terminate"), {});
        unbind(proxy, client);
        dropIfIdle(proxy);
      }
    }
  }
  if (gLink && knownIdOf(client)) {
    bool inConversation = false;
    for (const auto& [h, p] : gLink->proxies) inConversation = inConversation || bound(p, client);
    if (!inConversation) forgetId(client);
  }
}

}  // namespace corvane::win
