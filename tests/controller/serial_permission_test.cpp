// Copyright (c) 2026 Kestra workbench developers.
// A serial port the account may not open: the explanation of the group it must
// join, in full once per run, then short; in the workbench's box and in
// kestra-cli's error message; never a request for root's rights.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>
#include <QCoreApplication>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "controller/kx400.h"
#include "controller/user_prompts.h"
#include "link/port_names.h"

namespace kestra::controller {
namespace {

namespace fs = std::filesystem;

QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "serial_permission_test";
  static char* argv[] = {name, nullptr};
  // Never destroyed: tearing Qt down among static destructors crashes.
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  return *app;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(SerialPermission, ExplanationFullAndShort) {
  struct TCase {
    bool full;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const TCase cases[] = {
      {true,
       {"Brak uprawnień do urządzenia /dev/ttyUSB0.", "grupy dialout",
        "nie potrzebuje uprawnień administratora", "nie należy uruchamiać go jako root",
        "usermod -aG dialout kasjer", "po ponownym zalogowaniu"},
       {"sudo", "su ", "hasło"}},
      {false,
       {"Brak uprawnień do urządzenia /dev/ttyUSB0 (konto nie należy do grupy dialout)."},
       {"sudo", "usermod", "administratora"}},
  };
  for (const TCase& c : cases) {
    const std::string text = link::PermissionHint("/dev/ttyUSB0", "dialout", "kasjer", c.full);
    for (const auto& part : c.present) {
      EXPECT_TRUE(Has(text, part)) << "full=" << c.full << " lacks \"" << part << "\": " << text;
    }
    for (const auto& part : c.absent) {
      EXPECT_FALSE(Has(text, part)) << "full=" << c.full << " has \"" << part << "\": " << text;
    }
  }
  // Another distribution's group is named as it is.
  EXPECT_TRUE(Has(link::PermissionHint("/dev/ttyS0", "uucp", "jan", true), "usermod -aG uucp jan"));
}

TEST(SerialPermission, GroupIsTheDeviceFilesOwnGroup) {
  EXPECT_EQ(link::DeviceGroupName("/nonexistent/ttyUSB9"), "dialout");
  const fs::path file = fs::temp_directory_path() / "serial_permission_group";
  {
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  if (::geteuid() == 0) {
    // Root's own group is no group to join: the usual one is named instead.
    ASSERT_EQ(::chown(file.c_str(), 0, 0), 0);
    EXPECT_EQ(link::DeviceGroupName(file), "dialout");
    if (const group* tty = ::getgrnam("tty")) {
      ASSERT_EQ(::chown(file.c_str(), 0, tty->gr_gid), 0);
      EXPECT_EQ(link::DeviceGroupName(file), "tty");
    }
  } else if (::getegid() != 0) {
    const group* own = ::getgrgid(::getegid());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(link::DeviceGroupName(file), own->gr_name);
  }
  fs::remove(file);
}

TEST(SerialPermission, ExplainedInFullOnlyTheFirstTime) {
  link::ForgetPermissionExplained();
  // Other failures do not use up the explanation.
  EXPECT_TRUE(Has(link::PortOpenHint("/dev/ttyUSB0", EBUSY), "inny program"));
  EXPECT_TRUE(link::PortOpenHint("/dev/ttyUSB0", EINVAL).empty());
  const std::string first = link::PortOpenHint("/dev/ttyUSB0", EACCES);
  const std::string second = link::PortOpenHint("/dev/ttyUSB1", EPERM);
  EXPECT_TRUE(Has(first, "nie potrzebuje uprawnień administratora")) << first;
  EXPECT_TRUE(Has(second, "/dev/ttyUSB1 (konto nie należy do grupy")) << second;
  EXPECT_FALSE(Has(second, "usermod")) << second;
}

// The slave side of a fresh pseudo-terminal that nobody but root may open.
class TLockedPty {
 public:
  TLockedPty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0) {
      path_ = ::ptsname(master_);
      ::chmod(path_.c_str(), 0);
    }
  }
  ~TLockedPty() {
    if (master_ >= 0) {
      ::close(master_);
    }
  }
  const std::string& Path() const { return path_; }

 private:
  int master_ = -1;
  std::string path_;
};

// Prompts that only remember what was shown.
class TRecordingPrompts : public TConsolePrompts {
 public:
  TRecordingPrompts() : TConsolePrompts(true) {}
};

TEST(SerialPermission, WorkbenchControllerExplainsOnce) {
  if (::geteuid() == 0) {
    GTEST_SKIP() << "root opens any device; kestra-cli is checked as another user below";
  }
  App();
  TLockedPty pty;
  ASSERT_FALSE(pty.Path().empty());
  link::ForgetPermissionExplained();
  TRecordingPrompts prompts;
  TKX400 kx(prompts);
  TKX400Settings base;
  base.currPC2Port = "Brak";
  kx.Start(base, "PortName=" + pty.Path());
  kx.SelectPort(pty.Path(), TChannel::Main);
  ASSERT_GE(prompts.Shown().size(), 2u);
  const std::string first = prompts.Shown()[prompts.Shown().size() - 2];
  const std::string second = prompts.Shown().back();
  EXPECT_TRUE(Has(first, "nie potrzebuje uprawnień administratora")) << first;
  EXPECT_TRUE(Has(second, "konto nie należy do grupy")) << second;
  EXPECT_FALSE(kx.PortOpen());
}

// kestra-cli on the locked port, as an ordinary account (root drops to
// "nobody" with setpriv for the run): the error names the group and how to join it.
TEST(SerialPermission, KestraCliExplainsInItsErrorMessage) {
  TLockedPty pty;
  ASSERT_FALSE(pty.Path().empty());
  const char* binaryDir = std::getenv("KESTRA_BINARY_DIR");
  ASSERT_NE(binaryDir, nullptr) << "run by ctest, which names the build folder";
  std::string prefix;
  std::string cli = std::string(binaryDir) + "/src/controller/kestra-cli";
  std::filesystem::path copyDir;
  if (::geteuid() == 0) {
    if (std::system("command -v setpriv >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "setpriv is needed to run as an ordinary account";
    }
    prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/tmp ";
    // The checkout may lie in a folder only root can enter (a mktemp clone):
    // the other account runs a copy from a folder it can reach.
    std::string pattern = (std::filesystem::temp_directory_path() / "kestra-cli-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    copyDir = pattern;
    namespace fs = std::filesystem;
    fs::permissions(copyDir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    fs::copy_file(cli, copyDir / "kestra-cli");
    cli = (copyDir / "kestra-cli").string();
  }
  struct TRemoveCopy {
    std::filesystem::path dir;
    ~TRemoveCopy() {
      if (!dir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
      }
    }
  } removeCopy{copyDir};
  const std::string command =
      prefix + "'" + cli + "' --pty '" + pty.Path() + "' --timeout 500 status 2>&1";
  std::FILE* p = ::popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  std::array<char, 4096> buffer{};
  while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), p)) {
    out.append(buffer.data(), n);
  }
  const int status = ::pclose(p);
  EXPECT_NE(status, 0) << out;
  EXPECT_TRUE(Has(out, "Brak uprawnień do urządzenia " + pty.Path())) << out;
  EXPECT_TRUE(Has(out, "usermod -aG ")) << out;
  EXPECT_TRUE(Has(out, "nie potrzebuje uprawnień administratora")) << out;
  EXPECT_FALSE(Has(out, "sudo")) << out;
}

}  // namespace
}  // namespace kestra::controller
