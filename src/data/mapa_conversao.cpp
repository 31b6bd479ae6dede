/*
 * Provides one shared map whose Registrar ignores every report, for services run outside a run.
 */
#include "data/mapa_conversao.h"

namespace qor {
namespace {

class TMapaDescartado final : public IMapaConversao {
public:
    void Registrar(std::string_view, std::string_view, std::int64_t) override {}
};

}  // namespace

IMapaConversao& MapaDescartado() {
    static TMapaDescartado mapa;
    return mapa;
}

}  // namespace qor
