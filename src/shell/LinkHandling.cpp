/*
 * Tries each raw link first as a sign-in callback and then as a connect link, so a link recognised
 * as a callback never reaches the connect rule.
 */
#include "shell/LinkHandling.h"

#include "model/AppModel.h"
#include "server/BrowserSignIn.h"

LinkOutcome connectLinkOutcome(const QString &link, bool liveSession)
{
    const std::optional<QString> server = BrowserSignIn::parseConnectLink(link);
    if (!server)
        return {};
    // No server is returned here, so handleLink raises the window and leaves the pending address
    // alone.
    if (liveSession)
        return {true, std::nullopt};
    return {true, server};
}

bool handleLink(AppModel &model, const QString &link)
{
    if (BrowserSignIn::callbackState(link)) {
        // A callback for no sign-in, or for another one, changes nothing.
        WebSignIn *waiting = model.webSignIn();
        return waiting && waiting->deliver(link);
    }
    const LinkOutcome outcome = connectLinkOutcome(link, model.isSignedIn() && !model.sessionEnded());
    if (outcome.server)
        model.setPendingServer(outcome.server);
    return outcome.raiseWindow;
}
