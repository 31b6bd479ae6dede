/*
 * Builds the diagnosis made before a run. Diagnosticar turns every finding spec, every reconciled
 * entity and the count of file contents into one read task each. It runs them through
 * LerEmParalelo under read-only snapshots on the caller's connections and on the other readers'
 * connections, then assembles the results. Each task writes only its own slot, so findings and
 * entities keep their spec order whichever reader finishes first. The volumes read feed Estimar,
 * and Texto renders the report with counts grouped by Milhares.
 */
#include "diagnosis/diagnostico.h"

#include <fmt/format.h>

#include "db/named_params.h"
#include "db/statement.h"
#include "reconciliation/leitores_paralelos.h"
#include "run/conversion_driver.h"

namespace qor {
namespace {

using Clock = std::chrono::steady_clock;

// Any base other than TBaseConciliacao::Fotos, the desktop one included, reads the desktop
// connection.
db::Connection& Base(TProviderConnection& AProvider, TBaseConciliacao ABase) {
    return ABase == TBaseConciliacao::Fotos ? AProvider.ConFotos : AProvider.ConDesktop;
}

// The statement is parsed for named parameters and run with an empty parameter set, so the
// statements read here bind no values.
db::ResultSet Ler(db::Connection& AConnection, const std::string& ASql) {
    return db::Select(AConnection, db::ParseNamedParams(ASql), {});
}

// The key comes from column 0 as text. The value comes from column 1 only when the statement has a
// second column that is not null. For example, a row ("42", null) gives {"42", ""}.
std::vector<TRegistroAchado> Registros(db::Connection& AConnection, const char* ASql) {
    const db::ResultSet rs = Ler(AConnection, ASql);
    std::vector<TRegistroAchado> registros;
    registros.reserve(rs.rows.size());
    for (const auto& linha : rs.rows)
        registros.push_back(
            {linha.at(0).AsString(), linha.size() > 1 && !linha[1].IsNull() ? linha[1].AsString() : ""});
    return registros;
}

// Two readers: the server works on both cores of the machine it was measured on.
constexpr std::size_t kLeitoresDiagnostico = 2;

// A snapshot that only reads, for as long as the diagnosis lasts, so that
// every count sees one moment and nothing can be written.
class TLeituraSomente {
public:
    // The transaction starts as the object is built, so the place where it is declared fixes the
    // moment the snapshot sees.
    explicit TLeituraSomente(db::Connection& AConnection) : FConnection(AConnection) {
        FConnection.StartReadOnlyTransaction();
    }
    // It rolls back rather than commits because nothing was written. Any error is swallowed so
    // that a throw from the destructor, for example while unwinding from a failed read, cannot end
    // the program.
    ~TLeituraSomente() {
        try {
            FConnection.Rollback();
        } catch (...) {
            // It only read.
        }
    }
    TLeituraSomente(const TLeituraSomente&) = delete;
    TLeituraSomente& operator=(const TLeituraSomente&) = delete;

private:
    db::Connection& FConnection;
};

// The files and bytes of contents the photos database holds.
TVolumes Conteudos(TProviderConnection& AProvider) {
    TVolumes volumes;
    for (const char* sql : {"select count(*), sum(octet_length(anexo)) from anexos where anexo is not null",
                            "select count(*), sum(octet_length(foto1)) from fotos where foto1 is not null"}) {
        const db::ResultSet rs = Ler(AProvider.ConFotos, sql);
        // count(*) yields one row even on an empty table, so row 0 is always there. sum over no
        // rows is null, and the null check leaves bytes unchanged in that case.
        volumes.arquivos += rs.rows.at(0).at(0).AsInt64();
        if (!rs.rows[0][1].IsNull()) volumes.bytes += rs.rows[0][1].AsInt64();
    }
    return volumes;
}

// The entity's desktop count and the rules the desktop data decides.
TEntidadeDiagnosticada DiagnosticarEntidade(TContextoConciliacao& AContexto, const TEntidadeSpec& ASpec) {
    // The entity starts complete, with no rules and with the desktop count from ContarNoDesktop.
    TEntidadeDiagnosticada entidade{ASpec.nome, ContarNoDesktop(AContexto, ASpec), {}, true};
    for (const TRegraEntidade& regra : ASpec.regras) {
        // A rule counted on the web side, or one taken from the map of written records, cannot be
        // known before the run. Such a rule is skipped and the entity marked incomplete, so the
        // report shows no expected web count for it.
        if (regra.base == TBaseConciliacao::Web || regra.doMapa) {
            entidade.completa = false;
            continue;
        }
        TRegraConciliacao aplicada = AplicarRegra(AContexto, regra);
        // Rules that apply to no record are dropped, so regras holds only those that change the
        // count.
        if (aplicada.quantidade != 0) entidade.regras.push_back(std::move(aplicada));
    }
    return entidade;
}

std::string Milhares(std::int64_t AValor) {
    std::string texto = std::to_string(AValor < 0 ? -AValor : AValor);
    // A dot goes in every three digits from the right. For 1234567, the text "1234567" gets a dot
    // at 4 ("1234.567") and then at 1, giving "1.234.567". For -1234 the result is "-1.234".
    for (int i = static_cast<int>(texto.size()) - 3; i > 0; i -= 3) texto.insert(static_cast<std::size_t>(i), ".");
    return AValor < 0 ? "-" + texto : texto;
}

}  // namespace

// Adds each rule's signed quantity to the desktop count. For example, 1000 desktop records, a -1
// rule of 30 and a +1 rule of 5 give 975.
std::int64_t TEntidadeDiagnosticada::Esperado() const {
    std::int64_t esperado = desktop;
    for (const auto& regra : regras) esperado += regra.sinal * regra.quantidade;
    return esperado;
}

bool TDiagnostico::Impede() const {
    for (const auto& achado : achados)
        if (achado.gravidade == TGravidade::Impede) return true;
    return false;
}

std::string TDiagnostico::Texto() const {
    std::string texto = "O que a conversão fará, por entidade (como a conciliação contará depois)\n";
    for (const auto& entidade : entidades) {
        texto += fmt::format(
            "  {}: {} no desktop; na web, {}\n", entidade.nome, Milhares(entidade.desktop),
            entidade.completa ? Milhares(entidade.Esperado()) : std::string("conforme o que a conversão gravar"));
        for (const auto& regra : entidade.regras)
            texto +=
                fmt::format("    {} {}: {}\n", regra.sinal < 0 ? "-" : "+", regra.texto, Milhares(regra.quantidade));
    }
    // Bytes are shown in MiB with one decimal; 1572864 bytes shows as 1.5.
    texto += fmt::format("  Conteúdos de arquivos: {} arquivo(s), {:.1f} MiB\n", Milhares(volumes.arquivos),
                         static_cast<double>(volumes.bytes) / (1024.0 * 1024.0));
    texto += "\nAchados\n";
    if (achados.empty()) texto += "  nenhum: nada nos dados impede a conversão ou se perde nela\n";
    for (const auto& achado : achados)
        texto +=
            fmt::format("  [{}] {}: {} — {} registro(s). {}\n", TextoGravidade(achado.gravidade), achado.entidade,
                        achado.nome, Milhares(static_cast<std::int64_t>(achado.registros.size())), achado.consequencia);
    texto +=
        "\nDuração estimada da conversão: " + FormatarDuracao(estimativa.duracao) + " (" + estimativa.origem + ")\n";
    texto += "Duração do diagnóstico: " + FormatarDuracao(duracao) + "\n";
    // Impede is true as soon as any finding has gravidade Impede.
    texto += Impede() ? "Diagnóstico: há dados que impedem a conversão; corrija-os no desktop e diagnostique de novo.\n"
                      : "Diagnóstico: nada impede a conversão.\n";
    return texto;
}

TDiagnostico Diagnosticar(TProviderConnection& AProvider, const TTaxas& ATaxas) {
    const auto inicio = Clock::now();
    const std::vector<TEntidadeSpec>& entidades = EntidadesConciliadas();
    const std::vector<TAchadoSpec>& achados = AchadosDiagnostico();
    TDiagnostico diagnostico;
    diagnostico.entidades.resize(entidades.size());
    // There is one optional per finding spec. An empty result leaves its slot unset, and only set
    // slots are copied into achados, in spec order.
    std::vector<std::optional<TAchado>> encontrados(achados.size());
    TVolumes arquivos;

    // Each task fills its own slot; the findings go first, as they are the longest reads.
    std::vector<TTrabalhoLeitura> tarefas;
    for (std::size_t i = 0; i < achados.size(); ++i)
        tarefas.emplace_back([&, i](TContextoConciliacao& AContexto) {
            const TAchadoSpec& spec = achados[i];
            std::vector<TRegistroAchado> registros =
                spec.listar ? spec.listar(AContexto) : Registros(Base(AContexto.provider, spec.base), spec.sql);
            if (!registros.empty())
                encontrados[i] =
                    TAchado{spec.entidade, spec.nome, spec.gravidade, spec.consequencia, std::move(registros)};
            return std::string(spec.nome);
        });
    for (std::size_t i = 0; i < entidades.size(); ++i)
        tarefas.emplace_back([&, i](TContextoConciliacao& AContexto) {
            // The entity is stored at its own index, and its name is returned as the task's
            // result.
            return (diagnostico.entidades[i] = DiagnosticarEntidade(AContexto, entidades[i])).nome;
        });
    tarefas.emplace_back([&](TContextoConciliacao& AContexto) {
        arquivos = Conteudos(AContexto.provider);
        return std::string("conteúdos");
    });
    // Every reader reads in a snapshot that only reads, started before any of them reads.
    TLeituraSomente desktop(AProvider.ConDesktop), fotos(AProvider.ConFotos);
    const TMapaLido semMapa;  // before the run, no record was written yet
    // This callback starts read-only transactions on the connections of the other readers, so they
    // too read in snapshots that do not write.
    LerEmParalelo(AProvider, semMapa, kLeitoresDiagnostico, tarefas, [](TProviderConnection& AOutras) {
        AOutras.ConDesktop.StartReadOnlyTransaction();
        AOutras.ConFotos.StartReadOnlyTransaction();
    });

    for (auto& achado : encontrados)
        if (achado) diagnostico.achados.push_back(std::move(*achado));
    diagnostico.volumes = arquivos;
    // registros is the sum of every entity's desktop count, taken only after all tasks have filled
    // their slots.
    for (const auto& entidade : diagnostico.entidades) diagnostico.volumes.registros += entidade.desktop;
    diagnostico.estimativa = Estimar(diagnostico.volumes, ATaxas);
    // The duration includes the setup and the assembly, truncated to whole seconds.
    diagnostico.duracao = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - inicio);
    return diagnostico;
}

}  // namespace qor
