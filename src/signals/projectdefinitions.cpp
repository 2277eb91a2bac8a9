#include "projectdefinitions.h"

#include "signaldefinitions.h"

namespace {
std::unique_ptr<SignalDefinitions> &storage()
{
    static std::unique_ptr<SignalDefinitions> definitions;
    return definitions;
}
} // namespace

SignalDefinitions *projectDefinitions()
{
    return storage().get();
}

void installProjectDefinitions(std::unique_ptr<SignalDefinitions> definitions)
{
    storage() = std::move(definitions);
}
