/*
 * Opens a pseudo-terminal pair and closes it again. The slave can be opened only after grantpt and
 * unlockpt have prepared it through the master.
 */
#include "posix/PosixChildProcess.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

namespace TestSupport {

TPseudoTerminal::TPseudoTerminal() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  EXPECT_GE(master_, 0);
  EXPECT_EQ(grantpt(master_), 0);
  EXPECT_EQ(unlockpt(master_), 0);
  slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
  EXPECT_GE(slave_, 0);
  termios raw{};
  tcgetattr(slave_, &raw);
  cfmakeraw(&raw);  // no CR LF translation: read back exactly what was written
  tcsetattr(slave_, TCSANOW, &raw);
}

TPseudoTerminal::~TPseudoTerminal() {
  CloseSlave();
  if (master_ >= 0) close(master_);
}

void TPseudoTerminal::CloseSlave() noexcept {
  if (slave_ >= 0) close(slave_);
  // The -1 lets the destructor call this again after an early close without closing a descriptor
  // number since reused.
  slave_ = -1;
}

std::string TPseudoTerminal::ReadAvailable() { return ReadAvailableFrom(master_); }

}  // namespace TestSupport
