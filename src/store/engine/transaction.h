#pragma once

namespace tolva::db {

class Connection;
class Database;

// The one way the program begins a transaction: its work lands when
// commit() is called, and is rolled back when the guard goes out of scope
// without it (a return, an exception). Inside a transaction that is already
// open on the connection it is a savepoint, so rolling it back keeps the
// outer work and committing it hands its work to the outer transaction.
//
// Immediate takes the write lock at once (BEGIN IMMEDIATE): work that reads
// and then writes, like handing out the next number, can then not be
// interrupted by another connection's write between the two. Inside an open
// transaction the outer one's locking holds.
class Transaction {
public:
    enum class Lock { Deferred, Immediate };

    explicit Transaction(Connection& conn, Lock lock = Lock::Deferred);
    explicit Transaction(Database& db, Lock lock = Lock::Deferred);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Raises when the commit fails; the work is then rolled back (at once
    // for the outermost level, when the guard goes for a savepoint).
    void commit();

private:
    Connection& m_conn;
    int m_level; // the connection's nesting depth this guard opened
    bool m_done = false;
};

} // namespace tolva::db
