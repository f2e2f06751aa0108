#include "engine/app/DwenPlayer.h"

#include "engine/app/DataRoots.h"
#include "engine/app/Options.h"
#include "engine/app/input/GameDevices.h"
#include "engine/app/input/InputDeviceSDLKeyboard.h"
#include "engine/app/sound/SoundManager.h"
#include "engine/resources/render/TextureReleaseQueue.h"

#include <cmath>

namespace dwenplayer {

zund::Result DwenPlayer::init() {
    const zund::Result framework = initFramework();
    if (zund::IsFailure(framework)) {
        return framework;
    }

    if (HasOption(kOptionBootapp)) {
        const char* path = GetOptionValue(kOptionBootapp);
        bootApplicationPath = path != nullptr ? path : "";
    }
    if (HasOption(kOptionLanguage)) {
        language = GetOptionValue(kOptionLanguage);
    }
    if (HasOption(kOptionCountry)) {
        country = GetOptionValue(kOptionCountry);
    }
    if (HasOption(kOptionRegion)) {
        region = GetOptionValue(kOptionRegion);
    }
    if (HasOption(kOptionMute) && dwen::s_soundManager != nullptr) {
        dwen::s_soundManager->setMute(true);
    }

    resourceBudgetEnabled = 1;
    resourceBudgetFraction = kResourceBudgetFraction;
    framePeriod = dwen::kDefaultFramePeriod;

    projectSettings.platformCode = -1;
    dwen::Locale locale;
    if (language != nullptr) {
        locale.language = language;
    }
    if (country != nullptr) {
        locale.country = country;
    }
    projectSettings.locale = locale;

    projectSettings.packageRoot =
        bootApplicationPath.empty() ? dwen::makeDataPath(dwen::kDataRootBootApp, "") : bootApplicationPath;
    projectSettings.resourcesRoot = projectSettings.packageRoot + "/resources";
    return zund::kResultSuccess;
}

void DwenPlayer::unloadApplication() {
    // The sound components that owned the instance records are gone with the application.
    if (dwen::s_soundManager != nullptr) {
        dwen::s_soundManager->stopAll();
    }
}

zund::Result DwenPlayer::shutdown() {
    unloadApplication();
    const zund::Result framework = shutdownFramework();
    return zund::IsFailure(framework) ? framework : zund::kResultSuccess;
}

float DwenPlayer::ClampFrameTime(float dt) {
    return (dt > kLongestFrameTime || std::isnan(dt)) ? kFallbackFrameTime : dt;
}

bool DwenPlayer::update(float dt) {
    // Releasing S toggles pixel doubling (a developer key).
    if (dwen::input::getStateDelta(zund::malvisto::KEYBOARD_DEVICE, zund::malvisto::KEYBOARD_KEY_S) < 0.0f) {
        renderer.togglePixelDoubling();
    }
    updateFramework(ClampFrameTime(dt));
    return true;
}

void DwenPlayer::draw() {
    // Steps 1, 2 and 4 (sprite batch, cameras) come with the batcher.
    if (!renderer.screens.empty()) {
        const dwen::gfx::Screen& screen = *renderer.screens.front();
        renderer.currentScreen = 0;
        renderer.currentRenderTarget = nullptr;
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(renderer.defaultFramebuffer));
        renderer.setViewport(0, 0, screen.width, screen.height);
        renderer.setScissor(0, 0, screen.width, screen.height);
    }
    renderer.currentScreen = -1;
    if (dwen::gfx::s_textureReleaseQueue != nullptr) {
        dwen::gfx::s_textureReleaseQueue->flush();
    }
}

} // namespace dwenplayer
