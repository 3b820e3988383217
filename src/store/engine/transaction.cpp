#include "store/engine/transaction.h"

#include "store/engine/connection.h"
#include "store/engine/database.h"
#include "store/engine/enginelog.h"

namespace tolva::db {

Transaction::Transaction(Connection& conn, Lock lock) : m_conn(conn) {
    m_conn.begin(lock == Lock::Immediate ? Connection::Begin::Immediate : Connection::Begin::Deferred);
    m_level = m_conn.transactionDepth();
}

Transaction::Transaction(Database& db, Lock lock) : Transaction(db.connection(), lock) {}

Transaction::~Transaction() {
    // A closed connection has rolled back already; a level that is gone was
    // ended by a failed commit, which rolls back itself.
    if (m_done || !m_conn.isOpen() || m_conn.transactionDepth() != m_level)
        return;
    try {
        m_conn.rollback();
    } catch (const Error& e) {
        // Nothing is left to undo that closing the connection would not undo.
        qCWarning(lcEngine) << "rollback failed:" << e.message();
    }
}

void Transaction::commit() {
    m_done = true;
    m_conn.commit();
}

} // namespace tolva::db
