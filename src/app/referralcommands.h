#pragma once

namespace tolva {

class App;
namespace print {
class PrintSession;
}

// Defines the referral commands in app.commands(): mtree (the referral tree
// window for the person the main window shows) and mprefsall (the best
// referrals counted in all). Both print through print, the run's printing
// commands, which must outlive app's commands.
void defineReferralCommands(App& app, print::PrintSession& print);

} // namespace tolva
