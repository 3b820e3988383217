#pragma once

namespace tolva {

class App;

// Defines the printing commands in app.commands(): mchdef (the printer
// window), prninfo (the summary), mprnenv (the envelope; Picture1 runs it
// too), mprefs (best referrals), mlabs (labels) and mprntele (telephone
// list). The current printer and the printer window live as long as app.
void definePrintCommands(App& app);

} // namespace tolva
