#include "serialline.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

namespace {

// strerror's buffer is shared between threads; this text is not.
std::string errnoText()
{
    return std::generic_category().message(errno);
}

} // namespace

SerialLine::~SerialLine()
{
    removeLink();
    if (connected) {
        modbus_close(ctx);
    }
    if (ctx != nullptr) {
        modbus_free(ctx);
    }
    for (int fd : {masterFd, slaveFd}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

bool SerialLine::open(const Settings &settings, std::string &error)
{
    return settings.linkPath.empty() ? openDevice(settings, error) : openLink(settings, error);
}

bool SerialLine::openDevice(const Settings &settings, std::string &error)
{
    ctx = modbus_new_rtu(settings.devicePath.c_str(), settings.baudRate, settings.parity, 8,
                         settings.stopBits);
    if (ctx == nullptr) {
        error = std::string("bad line settings: ") + modbus_strerror(errno);
        return false;
    }
    if (modbus_connect(ctx) != 0) {
        error = "cannot open " + settings.devicePath + ": " + modbus_strerror(errno);
        if (errno == EINVAL && settings.parity != 'N') {
            error += " (a pseudo-terminal takes no parity: use --parity N)";
        }
        return false;
    }
    connected = true;
    publicPath = settings.devicePath;
    return true;
}

// A pseudo-terminal has no framing, so baud rate and parity only label the
// context; the bytes pass unchanged either way.
bool SerialLine::openLink(const Settings &settings, std::string &error)
{
    if (!createPseudoTerminal(error) || !publishLink(settings.linkPath, error)) {
        return false;
    }
    ctx =
        modbus_new_rtu(slaveName.c_str(), settings.baudRate, settings.parity, 8, settings.stopBits);
    if (ctx == nullptr || modbus_set_socket(ctx, masterFd) != 0) {
        error = std::string("cannot set up the line: ") + modbus_strerror(errno);
        return false;
    }
    publicPath = settings.linkPath;
    return true;
}

// The board keeps its own descriptor on the slave end: without it, the
// master end reports a hang-up each time the tool closes the port. Raw mode
// matters before the tool first opens the port: echo would send every reply
// straight back to the board.
bool SerialLine::createPseudoTerminal(std::string &error)
{
    char name[PATH_MAX];
    masterFd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (masterFd < 0 || grantpt(masterFd) != 0 || unlockpt(masterFd) != 0 ||
        ptsname_r(masterFd, name, sizeof name) != 0) {
        error = std::string("cannot create a pseudo-terminal: ") + errnoText();
        return false;
    }
    slaveName = name;
    slaveFd = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    if (slaveFd < 0 || tcgetattr(slaveFd, &tio) != 0) {
        error = "cannot open " + slaveName + ": " + errnoText();
        return false;
    }
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tcsetattr(slaveFd, TCSANOW, &tio);
    return true;
}

// A stale link left by a board that was killed is replaced; anything that
// is not a symbolic link is left alone.
bool SerialLine::publishLink(const std::string &path, std::string &error)
{
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            error = path + " exists and is not a symbolic link";
            return false;
        }
        unlink(path.c_str());
    }
    if (symlink(slaveName.c_str(), path.c_str()) != 0) {
        error = "cannot create the link " + path + ": " + errnoText();
        return false;
    }
    linkPath = path;
    return true;
}

// Only our own link goes: another board may have replaced it meanwhile.
void SerialLine::removeLink()
{
    if (linkPath.empty()) {
        return;
    }
    char target[PATH_MAX];
    const ssize_t n = readlink(linkPath.c_str(), target, sizeof target - 1);
    if (n > 0 && slaveName == std::string(target, static_cast<std::size_t>(n))) {
        unlink(linkPath.c_str());
    }
    linkPath.clear();
}
