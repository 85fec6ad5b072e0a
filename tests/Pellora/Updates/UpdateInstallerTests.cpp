#include <fstream>
#include <tuple>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "Pellora/Updates/ArchiveInstallerTools.h"
#include "Pellora/Updates/CodeSignature.h"
#include "Pellora/Updates/SwapScript.h"
#include "Pellora/Updates/UpdateError.h"
#include "Pellora/Updates/UpdateInstaller.h"
#include "Pellora/Updates/UpdateProgress.h"
#include "TestHome.h"
#include "UpdateTestKit.h"

namespace pellora {
namespace {

namespace fs = std::filesystem;
using testing::testHome;

TEST(UpdateInstaller, Sha256ReadsTheWholeFileInChunks) {
    const std::vector<std::pair<std::string, std::string>> cases{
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

TEST(SwapScript, MacOSTextIsExact) {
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
    EXPECT_EQ(SwapScript::forMacOS().size(), 366u);
    // The Linux twin defines `ditto` and `open`, then runs the same lines.
    EXPECT_TRUE(SwapScript::forLinux().starts_with("#!/bin/bash\n"));
    EXPECT_TRUE(SwapScript::forLinux().ends_with(expected.substr(12)));
}

TEST(UpdateInstaller, StartReplacementRefusesPlacesItCannotReplaceItself) {
    const ArchiveInstallerTools tools;
    const std::string moveFirst = "Move Tovrin to your Applications folder first, then update.";
    const std::vector<std::pair<std::string, std::string>> cases{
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

TEST(UpdateProgress, LabelsAndBarFollowThePipeline) {
    UpdateProgress p("1.4.2");
    const auto state = [&] { return std::tuple(p.label(), p.determinate(), p.fraction()); };
    using State = std::tuple<std::string, bool, double>;
    EXPECT_EQ(state(), State("Downloading version 1.4.2…", false, 0));
    p.downloaded(0.25);
    EXPECT_EQ(state(), State("Downloading…", true, 0.25));
    p.downloaded(1.5);
    EXPECT_EQ(state(), State("Downloading…", true, 1));
    p.verifying();
    EXPECT_EQ(state(), State("Verifying…", false, 0));
    p.preparing();
    EXPECT_EQ(state(), State("Preparing…", false, 0));
    p.restarting();
    EXPECT_EQ(state(), State("Restarting…", false, 0));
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

} // namespace
} // namespace pellora
