#pragma once

namespace tolva {

class App;

// Defines "&Import Data" (mimport) and "&Export Data" (mexport) on the
// program's command seam.
void defineExchangeCommands(App& app);

} // namespace tolva
