// The Linux install step with stand-ins for pkexec and apt-get first on PATH: what reaches them, and
// the program started again afterwards. The real pkexec never runs here.

#include "platform/linux/deb_update_installer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTest>
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace vantory {
namespace VANTORY_TEST_FILE_ID {

void writeScript(const std::filesystem::path& path, const std::string& text) {
  QFile file(QString::fromStdString(path.string()));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray::fromStdString(text));
  file.close();
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

QByteArray readAll(const std::filesystem::path& path) {
  QFile file(QString::fromStdString(path.string()));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class DebInstallerTest : public ::testing::Test {
 protected:
  DebInstallerTest() : oldPath(qgetenv("PATH")) {
    bin = temp.path() / "bin";
    std::filesystem::create_directories(bin);
    qputenv("PATH", QByteArray::fromStdString(bin.string()) + ":" + oldPath);
  }
  ~DebInstallerTest() override { qputenv("PATH", oldPath); }

  testing::TempDir temp;
  std::filesystem::path bin;
  QByteArray oldPath;
};

TEST_F(DebInstallerTest, HandsThePackageToAptThroughPkexecThenStartsTheProgram) {
  const auto log = temp.path() / "pkexec.log";
  const auto started = temp.path() / "started";
  // One argument per line, as pkexec received them; the answer is a refused password.
  writeScript(bin / "pkexec", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                  log.string() + "'\nexit 126\n");
  writeScript(bin / "apt-get", "#!/bin/sh\nexit 1\n");
  const auto program = temp.path() / "vantory";
  writeScript(program, "#!/bin/sh\necho \"$0\" > '" + started.string() + "'\n");
  // A file name a careless shell command would break apart or run.
  const auto deb = temp.path() / "Vantory-update" / "vantory_1.0 \";touch pwned;\" $(touch pwned)_amd64.deb";
  std::filesystem::create_directories(deb.parent_path());
  writeScript(deb, "not a package");

  DebUpdateInstaller installer(QString::fromStdString(program.string()));
  EXPECT_EQ(installer.fileName(QStringLiteral("0.9.12")), QStringLiteral("vantory_0.9.12_amd64.deb"));
  EXPECT_EQ(installer.start(QString::fromStdString(deb.string())), QString());

  QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(started), 10000);
  EXPECT_EQ(readAll(log),
            QByteArray::fromStdString("env\nDEBIAN_FRONTEND=noninteractive\napt-get\ninstall\n-y\n" +
                                      deb.string() + "\n"));
  // Even after a refused password the program comes back, as the version it was.
  EXPECT_EQ(readAll(started).trimmed(), QByteArray::fromStdString(program.string()));
  EXPECT_FALSE(std::filesystem::exists(deb.parent_path() / "pwned"));
}

TEST_F(DebInstallerTest, SaysWhyWhenItCannotStart) {
  qputenv("PATH", QByteArray::fromStdString(bin.string()));
  DebUpdateInstaller installer(QStringLiteral("/usr/bin/vantory"));
  EXPECT_EQ(installer.start(QString::fromStdString((temp.path() / "v.deb").string())),
            QStringLiteral("pkexec is not installed"));
  writeScript(bin / "pkexec", "#!/bin/sh\nexit 0\n");
  EXPECT_EQ(installer.start(QString::fromStdString((temp.path() / "v.deb").string())),
            QStringLiteral("apt-get is not installed"));
  EXPECT_EQ(installer.start(QStringLiteral("relative.deb")),
            QStringLiteral("not an absolute path: relative.deb"));
}

}  // namespace VANTORY_TEST_FILE_ID
}  // namespace vantory
