#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "reconciliation/mapa_lido.h"
#include "run/mapa_sqlite.h"

namespace qor {
namespace {

namespace fs = std::filesystem;

class MapaSqlite : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(dir_); }
    void TearDown() override { fs::remove_all(dir_); }
    const fs::path dir_ = fs::temp_directory_path() / ("mapa-" + std::to_string(::getpid()));
};

// Only committed parts reach the readers; a rolled-back service's part goes
// whether or not it was written; a map opened again (a resumed run) goes on
// numbering its parts after the ones it has, and leaves those as they were.
TEST_F(MapaSqlite, KeepsCommittedPartsAndGoesOnWhenOpenedAgain) {
    {
        auto mapa = TMapaSqlite::Criar(dir_);
        mapa->Registrar("pessoa", "7", 2);
        mapa->GravarParte("Pessoa");
        mapa->ConfirmarParte();
        mapa->Registrar("familia", "3", 1);
        mapa->GravarParte("Familia");
        mapa->DescartarParte();
        mapa->Registrar("domicilio", "3", 5);  // never written: the service failed before its commit
        mapa->DescartarParte();
        mapa->Registrar("prontuario", "3", 9);
        mapa->GravarParte("Prontuario");  // the program dies before the mark
    }
    EXPECT_THROW(TMapaSqlite::Criar(dir_), std::runtime_error) << "a run never writes over another's map";

    const fs::path arquivo = dir_ / TMapaSqlite::kArquivo;
    auto mapa = TMapaSqlite::Abrir(arquivo);
    const auto gravadas = mapa->PartesGravadas();
    ASSERT_EQ(gravadas.size(), 1u);
    EXPECT_EQ(gravadas[0].servico, "Prontuario");
    mapa->Acertar(gravadas[0].numero, true);
    mapa->Registrar("beneficio", "4", 8);
    mapa->GravarParte("Beneficio");
    mapa->ConfirmarParte();

    const TMapaLido lido(arquivo);
    EXPECT_EQ(lido.Web("pessoa", "7"), 2);
    EXPECT_EQ(*lido.Desktop("pessoa", 2), "7");
    EXPECT_TRUE(lido.Entradas("familia").empty());
    EXPECT_TRUE(lido.Entradas("domicilio").empty());
    EXPECT_EQ(lido.Web("prontuario", "3"), 9);
    EXPECT_EQ(lido.Web("beneficio", "4"), 8);
    EXPECT_GT(gravadas[0].numero, 1) << "parts are numbered in the order written";
}

TEST_F(MapaSqlite, AFileThatIsNotAMapIsRefusedNamingIt) {
    const fs::path outro = dir_ / "outro.sqlite";
    std::ofstream(outro) << "não é um mapa";
    for (const fs::path& arquivo : {outro, dir_ / "nenhum.sqlite"}) {
        try {
            TMapaSqlite::Abrir(arquivo);
            ADD_FAILURE() << arquivo;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(arquivo.string()), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace qor
