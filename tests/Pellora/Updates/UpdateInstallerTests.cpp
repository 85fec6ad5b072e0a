#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <QProcess>
#include <gtest/gtest.h>

#include "App/LoopbackServer.h"
#include "Pellora/Updates/ArchiveInstallerTools.h"
#include "Pellora/Updates/CodeSignature.h"
#include "Pellora/Updates/SwapScript.h"
#include "Pellora/Updates/UpdateError.h"
#include "Pellora/Updates/UpdateInstaller.h"
#include "TestHome.h"
#include "UpdateTestKit.h"

namespace pellora {
namespace {

namespace fs = std::filesystem;
using testing::testHome;

TEST(UpdateInstaller, Sha256ReadsTheWholeFileInChunks) {
    const std::pair<std::string, std::string> cases[]{
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // One byte past the first 1 MiB chunk.
        {std::string(1048577, 'a'), "4a3f0c0c213adea174f9a3d4c13177315b588bdb2e9c1012d3d0bf0453ca0f6a"},
    };
    for (const auto& [contents, digest] : cases) {
        std::ofstream(testHome() / "image", std::ios::trunc) << contents;
        EXPECT_EQ(UpdateInstaller::sha256(testHome() / "image"), digest) << contents.size() << " bytes";
    }
    EXPECT_THROW(UpdateInstaller::sha256(testHome() / "missing"), std::system_error);
}

TEST(CodeSignature, TeamIdentifierComesFromThePublicKey) {
    // Worked out by hand: base32 of the SHA-256 of the raw public key, first ten characters.
    const std::string key = "-----BEGIN PRIVATE KEY-----\n"
                            "MC4CAQAwBQYDK2VwBCIEIMeuqJFCQiQPGl6yNdD4UgsRFq2HZUx9qKD6fkRSRxCz\n"
                            "-----END PRIVATE KEY-----\n";
    EXPECT_EQ(CodeSignature::teamIdentifier(key), "TFE2QRV42X");
    EXPECT_THROW(CodeSignature::teamIdentifier("not a key"), std::runtime_error);
    testing::makeApp(testHome() / "Tovrin.app", "app.tovrin", "1.0", testHome());
    EXPECT_EQ(CodeSignature::sign(testHome() / "Tovrin.app", key), "TFE2QRV42X");
    EXPECT_EQ(CodeSignature::team(testHome() / "Tovrin.app"), "TFE2QRV42X");
}

TEST(UpdateInstaller, StartReplacementRefusesPlacesItCannotReplaceItself) {
    const ArchiveInstallerTools tools;
    const std::string moveFirst = "Move Tovrin to your Applications folder first, then update.";
    const std::pair<std::string, std::string> cases[]{
        {"/Volumes/Tovrin/Tovrin.app", moveFirst},
        {"/media/ann/USB/Tovrin.app", moveFirst},
        {"/run/media/ann/USB/Tovrin.app", moveFirst},
        {"/mnt/usb/Tovrin.app", moveFirst},
        {"/private/var/folders/xy/T/AppTranslocation/1A2B/d/Tovrin.app", moveFirst},
        {"/nonexistent-folder/Tovrin.app", "This app can't replace itself in /nonexistent-folder."},
    };
    for (const auto& [location, message] : cases) {
        const UpdateInstaller::Host host{tools, Bundle{location, "app.tovrin", "1.0"}, 1};
        try {
            UpdateInstaller::startReplacement(host, testHome() / "Tovrin.app");
            ADD_FAILURE() << location << " was accepted";
        } catch (const UpdateError& error) {
            EXPECT_EQ(error, UpdateError::cannotInstallHere(message)) << location;
        }
    }
    EXPECT_TRUE(testing::namesIn(testHome() / "tmp").empty()) << "no script was written";
}

TEST(SwapScript, MacOSTextIsExactAndLinuxRunsTheSameLines) {
    const std::string expected =
        "#!/bin/bash\n"
        "PID=\"$1\"; SRC=\"$2\"; DEST=\"$3\"; TARGET=\"$4\"\n"
        "for _ in $(seq 1 150); do kill -0 \"$PID\" 2>/dev/null || break; sleep 0.2; done\n"
        "BACKUP=\"${DEST}.old\"\n"
        "OPEN=\"$DEST\"\n"
        "rm -rf \"$BACKUP\"\n"
        "if mv \"$DEST\" \"$BACKUP\"; then\n"
        "  if ditto \"$SRC\" \"$TARGET\"; then\n"
        "    rm -rf \"$BACKUP\" \"$SRC\"\n"
        "    OPEN=\"$TARGET\"\n"
        "  else\n"
        "    rm -rf \"$TARGET\"; mv \"$BACKUP\" \"$DEST\"\n"
        "  fi\n"
        "fi\n"
        "open \"$OPEN\"";
    EXPECT_EQ(SwapScript::forMacOS(), expected);
    EXPECT_TRUE(SwapScript::forLinux().starts_with("#!/bin/bash\n"));
    EXPECT_TRUE(SwapScript::forLinux().ends_with(expected.substr(12)));
}

// The script runs for real: it waits for a real process, moves real folders and starts the
// result, whose stand-in executable leaves a mark. The usual case is the pipeline's whole road.
TEST(SwapScript, ReplacesTheApplicationOnceItsProcessHasEnded) {
    const struct {
        std::string name, stagedName;
        // A stand-in found first on the script's PATH: its name and body, or the program it links to.
        std::string command, body;
        bool processEnds;
        std::string installedName, version;
        bool stagedCopyRemains;
    } cases[] = {
        {"another name", "Tovrin Beta.app", "", "", true, "Tovrin Beta.app", "1.1.0", false},
        // Half a copy: it goes, and the old copy comes back.
        {"copy fails", "Tovrin.app", "cp", "#!/bin/sh\nmkdir -p \"$4\"; exit 1\n", true, "Tovrin.app", "1.0.0", true},
        // The wait gives up after 150 polls; a `sleep` that returns at once makes that quick.
        {"process never ends", "Tovrin.app", "sleep", "/bin/true", false, "Tovrin.app", "1.1.0", false},
    };
    const ArchiveInstallerTools tools;
    const std::string path = std::getenv("PATH");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path root = testHome() / c.name, launches = root / "launches", apps = root / "Applications";
        fs::create_directories(launches);
        fs::create_directories(root / "bin");
        testing::makeApp(apps / "Tovrin.app", "app.tovrin", "1.0.0", launches);
        testing::makeApp(root / "staging" / c.stagedName, "app.tovrin", "1.1.0", launches);
        if (c.body.starts_with("/")) {
            fs::create_symlink(c.body, root / "bin" / c.command);
        } else if (!c.command.empty()) {
            std::ofstream(root / "bin" / c.command) << c.body;
            fs::permissions(root / "bin" / c.command, fs::perms::owner_all);
        }

        QProcess running;
        running.start("/bin/cat", {});
        ASSERT_TRUE(running.waitForStarted());
        const UpdateInstaller::Host host{tools, *Bundle::open(apps / "Tovrin.app"), running.processId()};
        setenv("PATH", ((root / "bin").string() + ":" + path).c_str(), 1);
        const auto script = pid_t(UpdateInstaller::startReplacement(host, root / "staging" / c.stagedName));
        setenv("PATH", path.c_str(), 1);
        const auto end = [&] { // and reaped: a zombie still answers kill -0
            running.kill();
            running.waitForFinished();
        };
        if (c.processEnds)
            end();
        int status = 0;
        while (::waitpid(script, &status, 0) < 0 && errno == EINTR)
            ;
        EXPECT_TRUE(WIFEXITED(status));
        end();

        ASSERT_TRUE(testing::waitUntil([&] { return !testing::namesIn(launches).empty(); }));
        const auto launched = testing::namesIn(launches);
        EXPECT_EQ(launched.size(), 1u);
        EXPECT_TRUE(launched[0].starts_with(c.version + "-")) << launched[0];
        EXPECT_EQ(testing::namesIn(apps), (std::vector<std::string>{c.installedName}));
        EXPECT_EQ(testing::versionAt(apps / c.installedName), c.version);
        EXPECT_EQ(fs::exists(root / "staging" / c.stagedName), c.stagedCopyRemains);
    }
    // The scripts stay behind in the temporary folder, for the owner alone.
    const auto scripts = testing::namesIn(testHome() / "tmp");
    ASSERT_EQ(scripts.size(), std::size(cases));
    for (const auto& name : scripts)
        EXPECT_EQ(fs::status(testHome() / "tmp" / name).permissions(), fs::perms::owner_all) << name;
}

} // namespace
} // namespace pellora
