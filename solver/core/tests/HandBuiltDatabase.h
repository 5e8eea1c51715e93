/*
 * Provides a database object that starts with only the reference variable and the special
 * constants, and helpers that each append records to its tables and return an index for later
 * calls. Records refer to each other by index, so variables and parameters have to be appended
 * before the elements and blocks that name them. Once the tables are filled, Formulate turns them
 * into equation terms, and TermsInOrder and Chain read those terms back in a form a test can
 * compare.
 */
#pragma once

// A database whose tables a test fills by hand, for the parts that work on
// the tables alone: the formulation, the equation vectors and the delay
// machinery. Problems parsed from text go through Build instead.

#include <sstream>
#include <string>
#include <vector>

#include "language/ParseResults.h"
#include "solver/core/Output.h"
#include "solver/core/SolverDatabase.h"

namespace qor_solver::testing {

class HandBuiltDatabase {
public:
    HandBuiltDatabase()
    {
        // Whatever the database's own constructor put into these tables is dropped, so that the
        // indexes the helpers return are known in advance.
        db.SolvedVariables().clear();
        db.Parameters().clear();
        db.Instructions().clear();
        db.Constants().clear();
        db.SolvedVariables().push_back({});
        db.SolvedVariables()[0].symbol = SymbolRef(skReference, -1, 0, 0);
        db.SolvedVariables()[0].usage = 0;
        // Constant k, instruction k and parameter k coincide for each special constant, so one
        // index serves as pool position, expression root and parameter alike.
        for (int k = 0; k < SpecialConstantCount; ++k) {
            db.Constants().push_back(SpecialConstants[static_cast<std::size_t>(k)]);
            db.Instructions().push_back({ikConstant, k});
            db.Parameters().push_back({SpecialConstants[static_cast<std::size_t>(k)], k, SymbolRef(-1, -1, 0, 0)});
        }
    }

    // Slot 0 is the reference, so the first call returns 1; the symbol's index equals the returned
    // index.
    int Variable(int usage = UsageNetwork)
    {
        DbSolvedVariable variable;
        variable.symbol = SymbolRef(skNode, static_cast<int>(db.SolvedVariables().size()), 0, 0);
        variable.usage = usage;
        db.SolvedVariables().push_back(variable);
        return static_cast<int>(db.SolvedVariables().size()) - 1;
    }

    // A parameter whose expression is the constant value.
    int Parameter(double value)
    {
        // The three tables grow together: with nine special constants in place, the first call
        // appends constant 9, instruction 9 and parameter 9. The value is stored directly as well,
        // so it can be read before any evaluation.
        db.Constants().push_back(value);
        db.Instructions().push_back({ikConstant, static_cast<int>(db.Constants().size()) - 1});
        db.Parameters().push_back({value, static_cast<int>(db.Instructions().size()) - 1, SymbolRef(-1, -1, 0, 0)});
        return static_cast<int>(db.Parameters().size()) - 1;
    }

    // Here a, b and through are indexes of solved variables and value is a parameter index, not a
    // number; through = -1 leaves the element without a solved current.
    int Element(int type, int a, int b, int value, int through = -1, bool inSeries = false)
    {
        DbElement element;
        element.type = type;
        element.firstNode = a;
        element.secondNode = b;
        element.valueParameter = value;
        element.throughVariable = through;
        element.inSeries = inSeries;
        element.symbol = SymbolRef(skElement, static_cast<int>(db.Elements().size()), 0, 0);
        db.Elements().push_back(element);
        return static_cast<int>(db.Elements().size()) - 1;
    }

    // Fields not set here keep their defaults, so a test that needs more of a block sets it
    // through db before Formulate.
    int Block(int type, int output, int value)
    {
        DbBlock block;
        block.type = type;
        block.output = output;
        block.valueParameter = value;
        block.symbol = SymbolRef(skBlock, static_cast<int>(db.Blocks().size()), 0, 0);
        db.Blocks().push_back(block);
        return static_cast<int>(db.Blocks().size()) - 1;
    }

    // A POLY record with the given number of positional values.
    int Polynomial(int coefficientCount, int repetition = 1)
    {
        // Only the count is recorded; no coefficient parameters are appended and firstExtra keeps
        // its default.
        DbFunction record;
        record.kind = 27;
        record.extraCount = coefficientCount;
        record.repetition = repetition;
        record.symbol = SymbolRef(skUserFunction, static_cast<int>(db.Functions().size()), 0, 0);
        db.Functions().push_back(record);
        return static_cast<int>(db.Functions().size()) - 1;
    }

    // The formulation steps in the order Build runs them.
    void Formulate()
    {
        db.CreateTransferFunctionStates();
        db.ResetEquationIndex();
        db.FormulateEquations();
        db.FormulateCouplings();
        db.FormulateEquationsPass2();
        db.FormulateDelayBlocks();
        db.FormulateSampleHolds();
    }

    // Every term as "(column,row,kind,coefficient[,extra])", oldest first:
    // the order in which the formulation added them.
    std::vector<std::string> TermsInOrder() const
    {
        // A term stores its row but not its column, so the column is recovered by walking the
        // chain of each head. A term that hangs in no chain would show column -1. Column 2, row 1,
        // kind 0, coefficient 5 without an extra gives "(2,1,0,5)".
        auto& terms = db.Terms();
        std::vector<int> columns(terms.size(), -1);
        const auto& heads = db.TermHeads();
        for (std::size_t c = 0; c < heads.size(); ++c)
            for (int t = heads[c]; t >= 0; t = terms[static_cast<std::size_t>(t)].next)
                columns[static_cast<std::size_t>(t)] = static_cast<int>(c);
        std::vector<std::string> texts;
        for (std::size_t t = 0; t < terms.size(); ++t) {
            const EquationTerm& term = terms[t];
            std::string text = "(" + std::to_string(columns[t]) + "," + std::to_string(term.row) + "," +
                               std::to_string(term.kind) + "," + std::to_string(term.coefficient);
            if (term.extra != -1)
                text += "," + std::to_string(term.extra);
            texts.push_back(text + ")");
        }
        return texts;
    }

    // The column chain from its head: newest term first.
    std::vector<int> Chain(int column) const
    {
        // A negative index ends the chain, so a column without terms gives an empty list.
        std::vector<int> chain;
        for (int t = db.TermHeads()[static_cast<std::size_t>(column)]; t >= 0;
             t = db.Terms()[static_cast<std::size_t>(t)].next)
            chain.push_back(t);
        return chain;
    }

    std::ostringstream listing;
    COutput output{listing, false};

private:
    // Held in a member declared before db, so the problem exists when db is constructed and is
    // released only after db is destroyed.
    struct ProblemHolder {
        CProblemInfo* problem = new CProblemInfo();
        ~ProblemHolder() { problem->SafeDelete(); }
    } holder;

public:
    // Mutable, so that the const readers above can use db as a non-const object.
    mutable CSolverDatabase db{&output, holder.problem};
};

}  // namespace qor_solver::testing
