#include "shell/LinkHandling.h"

#include "model/AppModel.h"
#include "server/BrowserSignIn.h"

LinkOutcome connectLinkOutcome(const QUrl &url, bool liveSession)
{
    const std::optional<QString> server = BrowserSignIn::parseConnectLink(url);
    if (!server)
        return {};
    if (liveSession)
        return {true, std::nullopt};
    return {true, server};
}

bool handleLink(AppModel &model, const QUrl &url)
{
    if (BrowserSignIn::callbackState(url)) {
        // A callback for no sign-in, or for another one, changes nothing.
        WebSignIn *waiting = model.webSignIn();
        return waiting && waiting->deliver(url);
    }
    const LinkOutcome outcome = connectLinkOutcome(url, model.isSignedIn() && !model.sessionEnded());
    if (outcome.server)
        model.setPendingServer(outcome.server);
    return outcome.raiseWindow;
}
