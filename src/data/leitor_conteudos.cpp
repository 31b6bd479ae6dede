/*
 * Reads file contents ahead of their use on a second attachment driven by its own thread. The
 * caller queues keys with Pedir; Rodar takes up to kConteudosPorLeitura of them, reads them all in
 * one select through Ler, and appends the results to FProntos, which Proximo hands out in request
 * order. Queues and counters are shared under FTrava, and FMudou is notified on every change. The
 * thread holds back while FBytesProntos has reached kBytesAdiante, and it reads a partial block
 * only when FAdiantar asks for one. A failure in the thread is stored in FFalha and rethrown by
 * Proximo.
 */
#include "data/leitor_conteudos.h"

#include <algorithm>
#include <unordered_map>

#include <fmt/format.h>

#include "db/error.h"

namespace qor {
namespace {

// Contents up to this size travel in the result row itself; longer ones as
// binary large objects, each read on its own.
constexpr std::size_t kConteudoCurto = 32000;

// The contents of up to kConteudosPorLeitura files found by their keys
// (chave<i>_<k>: key column k of file i); short contents come as octets
// (curto), long ones as a blob (longo).
std::string LeituraConteudos(const TOrigemConteudo& AOrigem) {
    std::string colunas, filtro;
    for (std::size_t k = 0; k < AOrigem.chaves.size(); ++k)
        colunas += fmt::format("{} as chave{}, ", AOrigem.chaves[k].second, k);
    for (std::size_t i = 0; i < TLeitorConteudos::kConteudosPorLeitura; ++i) {
        std::string igual;
        for (std::size_t k = 0; k < AOrigem.chaves.size(); ++k)
            igual += fmt::format("{}{} = :chave{}_{}", k == 0 ? "" : " and ", AOrigem.chaves[k].second, i, k);
        // With two key columns a and b, slot 0 yields "(a = :chave0_0 and b = :chave0_1)", and the
        // slots are joined by or.
        filtro += fmt::format("{}({})", i == 0 ? "" : "\n     or ", igual);
    }
    const std::string& c = AOrigem.conteudo;
    return fmt::format(
        "  select {0}iif(octet_length({1}) <= {2}, cast({1} as varchar({2}) character set octets), null) as curto,\n"
        "         iif(octet_length({1}) > {2}, {1}, null) as longo\n"
        "  from {3}\n"
        "  where {4}({5})",
        colunas, c, kConteudoCurto, AOrigem.tabela, AOrigem.condicao.empty() ? "" : AOrigem.condicao + " and ", filtro);
}

std::string TextoChave(const std::vector<Value>& AValores) {
    std::string texto;
    // The separator after each value keeps keys such as ("1","23") and ("12","3") apart.
    for (const Value& v : AValores) texto += v.AsString() + '\x1f';
    return texto;
}

std::size_t Tamanho(const std::optional<Value>& AConteudo) {
    return AConteudo && !AConteudo->IsNull() ? AConteudo->RawBytes().size() : 0;
}

}  // namespace

TLeitorConteudos::TLeitorConteudos(const db::Connection& AConexao, TOrigemConteudo AOrigem)
    : FOrigem(std::move(AOrigem)),
      FModelo(AConexao),
      FConexao(AConexao.Role() + " (leitura adiantada)", AConexao.Params()),
      FConteudos(FConexao) {
    FConexao.Open();
    FConexao.StartReadOnlyTransaction();
    FConteudos.SetSQL(LeituraConteudos(FOrigem));
    // Kept prepared so every block reuses one statement. The parameters are gathered slot by slot,
    // which the index i * key count + k in Ler relies on.
    FConteudos.SetKeepPrepared(true);
    for (std::size_t i = 0; i < kConteudosPorLeitura; ++i)
        for (std::size_t k = 0; k < FOrigem.chaves.size(); ++k)
            FParams.push_back(FConteudos.ParamByName(fmt::format("chave{}_{}", i, k)));
    FThread = std::thread(&TLeitorConteudos::Rodar, this);
    FModelo.AddHelper(FConexao);
}

TLeitorConteudos::~TLeitorConteudos() {
    {
        std::lock_guard lock(FTrava);
        // Set under the lock so the waiting thread cannot miss it between checking its predicate
        // and going to sleep.
        FParar = true;
    }
    FMudou.notify_all();
    // Cancels a read in progress, so join does not wait for a long select to finish.
    FConexao.CancelOperation();
    // A dead server does not answer the cancel: the run's watch drops the
    // attachment through FModelo, and the thread ends.
    FThread.join();
    FModelo.RemoveHelper(FConexao);
}

void TLeitorConteudos::Pedir(std::vector<Value> AChave) {
    {
        std::lock_guard lock(FTrava);
        FPedidos.push_back(std::move(AChave));
    }
    FMudou.notify_all();
}

void TLeitorConteudos::Adiantar() {
    {
        std::lock_guard lock(FTrava);
        // Marks every key queued so far as wanted now, which lets the thread read a block smaller
        // than kConteudosPorLeitura.
        FAdiantar = FPedidos.size();
    }
    FMudou.notify_all();
}

std::optional<Value> TLeitorConteudos::Proximo() {
    std::unique_lock lock(FTrava);
    if (FProntos.empty()) {
        // With nothing ready, queued, being read or failed, the wait below would never end.
        if (FPedidos.empty() && FEmLeitura == 0 && !FFalha)
            throw db::UsageError("Conteúdo pedido ao leitor sem arquivo enfileirado");
        FAdiantar = FPedidos.size();
        FMudou.notify_all();
        FMudou.wait(lock, [&] { return !FProntos.empty() || FFalha; });
    }
    // Reached only after a failure with nothing ready; contents read before the failure are still
    // handed out first.
    if (FProntos.empty()) std::rethrow_exception(FFalha);
    std::optional<Value> conteudo = std::move(FProntos.front());
    FProntos.pop_front();
    FBytesProntos -= Tamanho(conteudo);
    lock.unlock();
    FMudou.notify_all();
    return conteudo;
}

void TLeitorConteudos::Rodar() {
    try {
        for (;;) {
            std::vector<std::vector<Value>> bloco;
            {
                std::unique_lock lock(FTrava);
                FMudou.wait(lock, [&] {
                    return FParar || (!FPedidos.empty() && FBytesProntos < kBytesAdiante &&
                                      (FPedidos.size() >= kConteudosPorLeitura || FAdiantar > 0));
                });
                if (FParar) return;
                const std::size_t n = std::min(kConteudosPorLeitura, FPedidos.size());
                for (std::size_t i = 0; i < n; ++i) {
                    bloco.push_back(std::move(FPedidos.front()));
                    FPedidos.pop_front();
                }
                // FAdiantar counts the keys still owed an early read; the min keeps it from
                // wrapping below zero when the block took more keys than were asked for.
                FAdiantar -= std::min(FAdiantar, n);
                FEmLeitura = n;
            }
            std::vector<std::optional<Value>> lidos = Ler(bloco);
            {
                std::lock_guard lock(FTrava);
                for (std::optional<Value>& conteudo : lidos) {
                    FBytesProntos += Tamanho(conteudo);
                    FProntos.push_back(std::move(conteudo));
                }
                FEmLeitura = 0;
            }
            FMudou.notify_all();
        }
    } catch (...) {
        {
            std::lock_guard lock(FTrava);
            FFalha = std::current_exception();
        }
        FMudou.notify_all();
    }
}

std::vector<std::optional<Value>> TLeitorConteudos::Ler(const std::vector<std::vector<Value>>& AChaves) {
    // Slots past the block's files repeat its last key: found once, used once.
    for (std::size_t i = 0; i < kConteudosPorLeitura; ++i) {
        // A block of 2 keys, for example, fills slot 0 with the first key and every later slot
        // with the second.
        const std::vector<Value>& chave = AChaves[std::min(i, AChaves.size() - 1)];
        for (std::size_t k = 0; k < chave.size(); ++k) FParams[i * chave.size() + k].SetValue(chave[k]);
    }
    FConteudos.Open();

    // The first content row of each key, as a select of that key alone finds it.
    std::unordered_map<std::string, Value> conteudos;
    std::vector<TField> chaves;
    for (std::size_t k = 0; k < FOrigem.chaves.size(); ++k)
        chaves.push_back(FConteudos.FieldByName(fmt::format("chave{}", k)));
    const TField curto = FConteudos.FieldByName("curto"), longo = FConteudos.FieldByName("longo");
    for (; !FConteudos.Eof(); FConteudos.Next()) {
        std::vector<Value> valores;
        for (const TField& chave : chaves) valores.push_back(chave.GetValue());
        auto [onde, novo] = conteudos.try_emplace(TextoChave(valores));
        if (!novo) continue;
        // Only the first row per key is kept. A found key whose two content columns are both NULL
        // gets an empty byte value, while a key with no row gets no entry at all.
        onde->second = !curto.IsNull() ? curto.TakeValue() : !longo.IsNull() ? longo.TakeValue() : Value::Bytes({});
    }
    FConteudos.Close();

    // A content asked for twice is copied for all but its last file.
    std::unordered_map<std::string, std::size_t> usos;
    std::vector<std::string> textos;
    // usos counts how often each key occurs in the block, so that key's content is moved out only
    // at its last use.
    for (const std::vector<Value>& chave : AChaves) ++usos[textos.emplace_back(TextoChave(chave))];
    std::vector<std::optional<Value>> lidos;
    for (const std::string& texto : textos) {
        const auto onde = conteudos.find(texto);
        if (onde == conteudos.end())
            lidos.emplace_back();
        else if (--usos[texto] > 0)
            lidos.emplace_back(onde->second);
        else
            lidos.emplace_back(std::move(onde->second));
    }
    return lidos;
}

}  // namespace qor
