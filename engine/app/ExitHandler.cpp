#include "engine/app/FrameworkApplication.h"

namespace dwen {

void FrameworkApplication::setExitHandler(const LuaValue& handler, const LuaValue& argument) {
    exitHandler = handler;
    exitHandlerArgument = argument;
    exitCallback = callExitHandler;
    exitCallbackArgument = this;
}

void FrameworkApplication::resetExitHandler() {
    exitHandler.release();
    exitHandlerArgument.release();
    exitCallback = nullptr;
    exitCallbackArgument = nullptr;
}

void FrameworkApplication::callExitHandler(void* argument) {
    auto& application = *static_cast<FrameworkApplication*>(argument);
    // The supervisor kills a menu that does not end within 2 s of its SIGTERM, losing pending saves: a
    // handler that cannot decide must not keep the program running.
    if (application.exitHandler.isNil() || application.exitHandler.call1(application.exitHandlerArgument) != 0) {
        application.exit(0);
    }
}

} // namespace dwen
