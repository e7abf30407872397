/*
 * Runs the console's account and sync commands. runAccountCommand makes sure a QCoreApplication
 * exists, and parseAccountOptions turns the arguments into AccountOptions. dispatch then checks
 * the subcommand, builds a Stack over the database and hands off to signIn, status, syncOnce or
 * the log-out steps. The services return QCoro tasks, and each is driven to its end through wait,
 * which rethrows whatever the task threw. Errors are turned into exit codes at the top: usage and
 * address errors give 2, other exceptions give 1.
 */
#include "cli/account_commands.h"

#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QLocale>
#include <exception>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>

#include "cli/text_table.h"
#include "data/repositories/prefs_repository.h"
#include "data/services/endpoints.h"
#include "data/stack/account_stack.h"
#include "data/stack/local_store.h"
#include "data/storage/clock.h"
#include "l10n/app_locale.h"
#include "l10n/app_localizations.h"
#include "l10n/sync_line.h"
#include "platform/keychain_secure_store.h"
#include "vantory_version.h"

namespace vantory::cli {
namespace {

// Thrown for any misuse of the command line. It derives from std::runtime_error, so
// runAccountCommand must catch it before std::exception to give exit code 2 rather than 1.
class AccountUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Thrown as the message of AccountUsageError for any malformed subcommand. It ends in a newline,
// which is why runAccountCommand adds none to a message starting with "usage:".
constexpr const char* kAccountUsage =
    "usage: vantory-cli account signup USERNAME [--email E] [--replace]\n"
    "       vantory-cli account login USERNAME [--replace]\n"
    "       vantory-cli account logout [--erase]\n"
    "       vantory-cli account status\n"
    "       vantory-cli sync\n"
    "options: --server URL (else VANTORY_SERVER_URL, else the stored address), --db FILE\n";

// The parsed command line. positional keeps the non-option words in order: for "account login
// alice" the args are {"login", "alice"}, and both land here. For "sync" it must stay empty.
struct AccountOptions {
  std::string db;
  std::optional<std::string> server;
  std::optional<std::string> email;
  bool replace = false;
  bool erase = false;
  std::vector<std::string> positional;
};

// Options may stand anywhere among the positional words. Any other word beginning with "--" is
// refused, so a mistyped option never becomes a username.
AccountOptions parseAccountOptions(const std::vector<std::string>& args) {
  AccountOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Advances i past the value it returns, so the loop does not read that value again as a
    // positional word. At the end of args it throws, naming the option.
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) throw AccountUsageError(a + " needs a value");
      return args[++i];
    };
    if (a == "--db") {
      o.db = value();
    } else if (a == "--server") {
      o.server = value();
    } else if (a == "--email") {
      o.email = value();
    } else if (a == "--replace") {
      o.replace = true;
    } else if (a == "--erase") {
      o.erase = true;
    } else if (a == "--password" || a.starts_with("--password=")) {
      throw AccountUsageError("passwords are never taken from the command line; give it on standard input");
    } else if (a.starts_with("--")) {
      throw AccountUsageError("unknown option " + a);
    } else {
      o.positional.push_back(a);
    }
  }
  // Only emptiness is tested, so a missing --db and an explicit empty one both fall back to the
  // environment's path.
  if (o.db.empty()) o.db = LocalStore::pathFromEnvironment();
  return o;
}

// The password: one line of standard input when it is not a terminal, else asked without echo.
std::string readPassword(std::istream& in, std::ostream& err, const char* prompt) {
  std::string line;
  // A zero from isatty means the input is redirected. The first line is taken as the password, and
  // end of input before any line is a usage error.
  if (::isatty(STDIN_FILENO) == 0) {
    if (!std::getline(in, line)) throw AccountUsageError("no password on standard input");
  } else {
    err << prompt << std::flush;
    termios saved{};
    // Echo is switched off only when the terminal settings could be read. Otherwise the prompt
    // still appears and the line is read with echo.
    const bool quiet = ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (quiet) {
      termios silent = saved;
      // Only the ECHO bit of a copy is cleared, keeping line mode, so getline still receives a
      // whole line.
      silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
    std::getline(in, line);
    // Puts back the saved settings. TCSAFLUSH also drops any input typed but not yet read.
    if (quiet) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    // The Enter key was not echoed, so a newline is written here to let later output start on a
    // fresh line.
    err << "\n";
  }
  // Drops a trailing carriage return, so a password piped from a file with CRLF line ends matches
  // the one typed at a terminal.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // An empty password is refused, and so is an empty line left by a failed getline on the terminal
  // path.
  if (line.empty()) throw AccountUsageError("the password is empty");
  return line;
}

// Holds either a task's result or the exception it threw, so the result of QCoro::waitFor can be
// inspected outside the coroutine.
template <typename T>
struct Outcome {
  std::optional<T> value;
  std::exception_ptr error;
};

// Awaits the task inside a try and turns any exception into a value, so the coroutine itself
// always completes.
template <typename T>
QCoro::Task<Outcome<T>> capture(QCoro::Task<T> task) {
  try {
    T value = co_await std::move(task);
    co_return Outcome<T>{std::move(value), nullptr};
  } catch (...) {
    co_return Outcome<T>{std::nullopt, std::current_exception()};
  }
}

// The same for a task with no result; true in value only marks success.
inline QCoro::Task<Outcome<bool>> captureVoid(QCoro::Task<> task) {
  try {
    co_await std::move(task);
    co_return Outcome<bool>{true, nullptr};
  } catch (...) {
    co_return Outcome<bool>{std::nullopt, std::current_exception()};
  }
}

// Runs a task to its end on the event loop and rethrows what it threw (QCoro::waitFor alone would
// never return from a task that throws).
template <typename T>
T wait(QCoro::Task<T> task) {
  // waitFor spins the event loop until capture has finished.
  Outcome<T> outcome = QCoro::waitFor(capture(std::move(task)));
  if (outcome.error) std::rethrow_exception(outcome.error);
  // capture sets value whenever it stores no error, so the dereference follows from the rethrow
  // just above.
  return std::move(*outcome.value);
}

// The overload for tasks with no result; it returns only when the task did not throw.
inline void wait(QCoro::Task<> task) {
  Outcome<bool> outcome = QCoro::waitFor(captureVoid(std::move(task)));
  if (outcome.error) std::rethrow_exception(outcome.error);
}

// The program's account and sync services over one database, for the length of a command.
class Stack {
 public:
  // Members are built in declaration order (clock_, store_, secrets_, account_), and each
  // initialiser uses the ones before it. store_ needs clock_, the keychain service name is derived
  // from store_.path(), and account_ needs both. Reordering the fields would hand unbuilt objects
  // along. --server wins over the environment variable; with neither, the address already held by
  // the session stays.
  explicit Stack(const AccountOptions& o)
      : store_(o.db, clock_),
        secrets_(KeychainSecureStore::serviceFor(QString::fromStdString(store_.path()),
                                                 AppDatabase::defaultPath())),
        account_(store_, secrets_) {
    // A given address is kept as the program keeps the one typed on its account screen.
    if (o.server) {
      // The address is passed through endpoints::checkedServerUrl, together with the option's
      // name, before it is stored in the session.
      session().setServerUrl(
          endpoints::checkedServerUrl(QString::fromStdString(*o.server), "--server").toString());
    } else if (const QString env = qEnvironmentVariable(endpoints::kServerUrlVariable).trimmed();
               !env.isEmpty()) {
      // The variable is trimmed first, and a blank value counts as unset.
      session().setServerUrl(endpoints::checkedServerUrl(env, endpoints::kServerUrlVariable).toString());
    }
  }

  // Each accessor returns a reference into store_ or account_, valid only while this Stack lives.
  RecordRepository& records() { return store_.records(); }
  PrefsRepository& prefs() { return store_.prefs(); }
  SessionRepository& session() { return account_.session(); }
  SyncService& sync() { return account_.sync(); }
  BanGuard& ban() { return account_.banGuard(); }
  AccountService& account() { return account_.accountService(); }

 private:
  SystemClock clock_;
  LocalStore store_;
  KeychainSecureStore secrets_;
  AccountStack account_;
};

// Gives an empty string when there is no time. Otherwise it writes the local time with English
// month names: a time today as hours and minutes only, one from earlier this year with day and
// abbreviated month added, and one from another year with the year as well.
std::string when(const std::optional<QDateTime>& time) {
  if (!time) return {};
  const QDateTime local = time->toLocalTime();
  const QDate today = QDate::currentDate();
  const QLocale english(QLocale::English);
  if (local.date() == today) return english.toString(local, QStringLiteral("HH:mm")).toStdString();
  if (local.date().year() == today.year())
    return english.toString(local, QStringLiteral("d MMM HH:mm")).toStdString();
  return english.toString(local, QStringLiteral("d MMM yyyy HH:mm")).toStdString();
}

// The program's status line, in the language the program speaks on this database: the "locale"
// preference, else the system's.
std::string statusLine(Stack& stack) {
  // A missing "locale" preference reaches appLocale as an empty string, next to the system
  // locale's name.
  const QString stored = QString::fromStdString(stack.prefs().get("locale").value_or(std::string()));
  const AppLocalizations texts = lookupAppLocalizations(appLocale(stored, QLocale::system().name()));
  return syncLineText(stack.sync().status(), QDateTime::currentDateTime(), texts).toStdString();
}

void printRefused(Stack& stack, std::ostream& out) {
  // Each refused record is listed as its reason followed by its id in parentheses.
  for (const auto& [id, reason] : stack.sync().refused()) out << "  • " << reason << " (" << id << ")\n";
}

// Returns 0 on success and 1 when already signed in, when the two passwords differ, or when a
// switch of account needs --replace. Other exceptions propagate to runAccountCommand.
int signIn(Stack& stack, const AccountOptions& o, bool signUp, std::istream& in, std::ostream& out,
           std::ostream& err) {
  // The positional words must be exactly the subcommand and the username.
  if (o.positional.size() != 2) throw AccountUsageError(kAccountUsage);
  const QString username = QString::fromStdString(o.positional[1]);
  // Refuses before any password is read or anything is sent.
  if (stack.session().signedIn()) {
    err << "vantory-cli: already signed in as "
        << stack.session().username().value_or(QString()).toStdString() << "; log out first\n";
    return 1;
  }
  const std::string password = readPassword(in, err, "Password: ");
  // A second prompt comes only for sign-up on a terminal, and short-circuiting keeps the second
  // read from happening otherwise. Piped input therefore gives the password once.
  if (signUp && ::isatty(STDIN_FILENO) != 0 && readPassword(in, err, "Repeat the password: ") != password) {
    err << "vantory-cli: the two passwords differ\n";
    return 1;
  }
  try {
    if (signUp) {
      // Without --email, the service receives an empty string.
      wait(stack.account().signUp(username, QString::fromStdString(password),
                                  QString::fromStdString(o.email.value_or(std::string())), o.replace));
    } else {
      wait(stack.account().logIn(username, QString::fromStdString(password), o.replace));
    }
  } catch (const AccountSwitchNeeded& e) {
    // Quotes the last username when the exception carries one; otherwise the message says "another
    // account".
    const std::string previous =
        e.lastUsername() ? "\"" + e.lastUsername()->toStdString() + "\"" : "another account";
    err << "This device holds records already synced with " << previous << ". Signing in as \""
        << username.trimmed().toStdString()
        << "\" removes them from this device (they stay on the server); records never synced go to the new "
           "account.\nNothing was changed. Run again with --replace to confirm.\n";
    return 1;
  }
  out << (signUp ? "Signed up as " : "Logged in as ")
      << stack.session().username().value_or(QString()).toStdString() << " on "
      << stack.session().serverUrl().toStdString() << "\n";
  // The sign-in succeeded, but the session reports that a new password is required before syncing.
  if (stack.session().mustChangePassword()) out << "The server asks for a new password before syncing.\n";
  out << statusLine(stack) << "\n";
  return 0;
}

// Always returns 0. Rows are gathered as label/value pairs for printTable, then the server
// problem, the secure-storage problem and the refused records follow below the table.
int status(Stack& stack, std::ostream& out) {
  std::vector<std::vector<std::string>> rows;
  if (stack.session().signedIn()) {
    rows.push_back({"Signed in as", stack.session().username().value_or(QString()).toStdString() +
                                        " (account " +
                                        std::to_string(stack.session().accountId().value_or(0)) + ")"});
  } else {
    rows.push_back({"Signed in as", "nobody (signed out)"});
    if (stack.session().lastUsername())
      rows.push_back({"Last account", stack.session().lastUsername()->toStdString()});
  }
  std::string serverProblem;
  QString server;
  // serverUrl() may throw EndpointError for an address that breaks the rules. Status catches it,
  // so the rest of the report still prints.
  try {
    server = stack.session().serverUrl();
  } catch (const endpoints::EndpointError& e) {
    serverProblem = e.what();
  }
  // A refused address takes precedence over an empty one; its message is printed after the table.
  rows.push_back({"Server", !serverProblem.empty() ? "(refused, see below)"
                            : server.isEmpty()     ? "(none set)"
                                                   : server.toStdString()});
  rows.push_back({"Pending", std::to_string(stack.records().pendingCount())});
  rows.push_back({"Refused", std::to_string(stack.records().rejected().size())});
  if (stack.session().lastContact()) rows.push_back({"Last contact", when(stack.session().lastContact())});
  if (stack.session().unreachableSince())
    rows.push_back({"Offline since", when(stack.session().unreachableSince())});
  if (stack.ban().banReason())
    rows.push_back({"Locked by the server", stack.ban().banReason()->toStdString()});
  printTable(out, rows);
  if (!serverProblem.empty()) out << serverProblem << "; set another with --server\n";
  if (!stack.session().secureStorageProblem().isEmpty()) {
    out << stack.session().secureStorageProblem().toStdString() << "\n";
  }
  printRefused(stack, out);
  return 0;
}

// Returns 1 when signed out, when the server has locked the device, or when the pass failed.
int syncOnce(Stack& stack, std::ostream& out, std::ostream& err) {
  if (!stack.session().signedIn()) {
    err << "vantory-cli: not signed in; use vantory-cli account login USERNAME\n";
    return 1;
  }
  // The lock is checked after the pass, so a lock reported during this very pass gives its reason
  // and exit 1 instead of the status line.
  const bool ok = wait(stack.sync().syncNow());
  if (stack.ban().banReason()) {
    err << "This device is locked by the server: " << stack.ban().banReason()->toStdString() << "\n";
    return 1;
  }
  out << statusLine(stack) << "\n";
  // Refused records are listed only when the sync state is refused.
  if (stack.sync().status().state == SyncState::refused) printRefused(stack, out);
  return ok ? 0 : 1;
}

int dispatch(const std::string& command, const AccountOptions& o, std::istream& in, std::ostream& out,
             std::ostream& err) {
  // "sync" takes no positional words, while "account" needs at least the subcommand. The second
  // check also keeps positional[0] from indexing an empty vector.
  if (command == "sync" && !o.positional.empty()) throw AccountUsageError(kAccountUsage);
  if (command == "account" && o.positional.empty()) throw AccountUsageError(kAccountUsage);
  // For "sync", sub is "sync" itself; for "account", it is the first positional word.
  const std::string sub = command == "sync" ? "sync" : o.positional[0];
  if (sub != "sync" && sub != "signup" && sub != "login" && sub != "logout" && sub != "status") {
    throw AccountUsageError(kAccountUsage);
  }
  // The Stack is built only after the subcommand is known to be valid, so a typo never opens the
  // database.
  Stack stack(o);
  // An address that breaks the rules is refused before anything is sent (EndpointError); log-out
  // and status go on without it.
  if (sub == "sync" || sub == "signup" || sub == "login") (void)stack.session().serverUrl();
  if (sub == "sync") return syncOnce(stack, out, err);
  if (sub == "signup" || sub == "login") return signIn(stack, o, sub == "signup", in, out, err);
  if (sub == "status") return status(stack, out);
  // logout
  if (o.positional.size() != 1) throw AccountUsageError(kAccountUsage);
  // Read before logging out, so the message can tell "Logged out" apart from "Not signed in".
  const bool wasSignedIn = stack.session().signedIn();
  // Both calls yield a LogOutResult; --erase picks the one that also removes local data.
  const LogOutResult result = wait(o.erase ? stack.account().logOutAndErase() : stack.account().logOut());
  if (!result.complete()) {
    // Signed out here, but the token is still where the keyring keeps it: not a success.
    out << (o.erase ? "Logged out on this device; its local data was erased.\n"
                    : "Logged out on this device.\n");
    // tokenKept carries the reason the token was left in the keyring.
    err << "vantory-cli: " << result.tokenKept.toStdString() << "\n";
    return 1;
  }
  if (o.erase) {
    out << "Logged out; this device's local data was erased.\n";
  } else {
    out << (wasSignedIn ? "Logged out. The local data stays on this device.\n" : "Not signed in.\n");
  }
  return 0;
}

}  // namespace

// Returns -1 for any other command, leaving it to the caller.
int runAccountCommand(const std::string& command, const std::vector<std::string>& args, std::istream& in,
                      std::ostream& out, std::ostream& err) {
  if (command != "account" && command != "sync") return -1;
  std::unique_ptr<QCoreApplication> app;
  // QCoro's waiting runs on a Qt event loop, which needs an application object. One is made only
  // when none exists, and unique_ptr destroys it on return.
  if (QCoreApplication::instance() == nullptr) {
    // Static, because QCoreApplication keeps references to argc and argv, so they must outlive the
    // application object.
    static int argc = 1;
    static char name[] = "vantory-cli";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<QCoreApplication>(argc, argv);
  }
  try {
    return dispatch(command, parseAccountOptions(args), in, out, err);
  } catch (const AccountUsageError& e) {
    // kAccountUsage already ends in a newline, so a message starting with "usage:" gets none
    // added.
    err << "vantory-cli: " << e.what() << (std::string(e.what()).starts_with("usage:") ? "" : "\n");
    return 2;
  } catch (const endpoints::EndpointError& e) {
    err << "vantory-cli: " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    err << "vantory-cli: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace vantory::cli
