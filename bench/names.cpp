/*
 * Holds the vocabulary for made-up address-book records as constant tables and hands each one out
 * as a read-only span. The tables sit in an unnamed namespace, so other code reaches them through
 * the functions at the end, which only wrap an array together with its length. The arrays and the
 * literals they view live as long as the program, so a span or an entry may be kept without
 * copying. Nothing here is random or changes at run time. Order matters to a caller that picks by
 * index: inserting an entry shifts those after it.
 */
#include "names.h"

namespace tolva::bench::names {

namespace {

// The list has 260 entries but not 260 different names: Sean stands twice, so an even draw gives
// it 2 chances in 260. André and Andre differ by the accent alone, which shows whether a
// comparison folds é to e. In UTF-8 an accented letter takes two bytes, so José has a size() of 5,
// and cutting an entry by byte count can split a letter. Al, Jo, Ed and Bo are shorter than the
// three characters a trigram needs.
constexpr std::string_view kFirst[] = {
    "James",     "Mary",      "Robert",  "Patricia",  "John",        "Jennifer",  "Michael",   "Linda",
    "David",     "Elizabeth", "William", "Barbara",   "Richard",     "Susan",     "Joseph",    "Jessica",
    "Thomas",    "Sarah",     "Charles", "Karen",     "Christopher", "Lisa",      "Daniel",    "Nancy",
    "Matthew",   "Betty",     "Anthony", "Margaret",  "Mark",        "Sandra",    "Donald",    "Ashley",
    "Steven",    "Kimberly",  "Paul",    "Emily",     "Andrew",      "Donna",     "Joshua",    "Michelle",
    "Kenneth",   "Carol",     "Kevin",   "Amanda",    "Brian",       "Dorothy",   "George",    "Melissa",
    "Timothy",   "Deborah",   "Ronald",  "Stephanie", "Edward",      "Rebecca",   "Jason",     "Sharon",
    "Jeffrey",   "Laura",     "Ryan",    "Cynthia",   "Jacob",       "Kathleen",  "Gary",      "Amy",
    "Nicholas",  "Angela",    "Eric",    "Shirley",   "Jonathan",    "Anna",      "Stephen",   "Brenda",
    "Larry",     "Pamela",    "Justin",  "Emma",      "Scott",       "Nicole",    "Brandon",   "Helen",
    "Benjamin",  "Samantha",  "Samuel",  "Katherine", "Gregory",     "Christine", "Alexander", "Debra",
    "Frank",     "Rachel",    "Patrick", "Carolyn",   "Raymond",     "Janet",     "Jack",      "Catherine",
    "Dennis",    "Maria",     "Jerry",   "Heather",   "Tyler",       "Diane",     "Aaron",     "Ruth",
    "José",      "Julie",     "Adam",    "Olivia",    "Nathan",      "Joyce",     "Henry",     "Virginia",
    "Douglas",   "Victoria",  "Zachary", "Kelly",     "Peter",       "Lauren",    "Kyle",      "Christina",
    "Ethan",     "Joan",      "Walter",  "Evelyn",    "Noah",        "Judith",    "Jeremy",    "Megan",
    "Christian", "Andrea",    "Keith",   "Cheryl",    "Roger",       "Hannah",    "Terry",     "Jacqueline",
    "Gerald",    "Martha",    "Harold",  "Gloria",    "Sean",        "Teresa",    "Austin",    "Ann",
    "Carl",      "Sara",      "Arthur",  "Madison",   "Lawrence",    "Frances",   "Dylan",     "Kathryn",
    "Jesse",     "Janice",    "Jordan",  "Jean",      "Bryan",       "Abigail",   "Billy",     "Alice",
    "Joe",       "Julia",     "Bruce",   "Judy",      "Gabriel",     "Sophia",    "Logan",     "Grace",
    "Albert",    "Denise",    "Willie",  "Amber",     "Alan",        "Doris",     "Juan",      "Marilyn",
    "Wayne",     "Danielle",  "Elijah",  "Beverly",   "Randy",       "Isabella",  "Roy",       "Theresa",
    "Vincent",   "Diana",     "Ralph",   "Natalie",   "Eugene",      "Brittany",  "Russell",   "Charlotte",
    "Bobby",     "Marie",     "Mason",   "Kayla",     "Philip",      "Alexis",    "Louis",     "Lori",
    "René",      "Zoë",       "André",   "Chloé",     "Renée",       "Inés",      "Noël",      "Béatrice",
    "Ramón",     "Sofía",     "Martín",  "Mónica",    "Raúl",        "Lucía",     "Jürgen",    "Françoise",
    "Hector",    "Rosa",      "Luis",    "Carmen",    "Carlos",      "Ana",       "Jorge",     "Elena",
    "Miguel",    "Gabriela",  "Wei",     "Mei",       "Hiroshi",     "Yuki",      "Raj",       "Priya",
    "Omar",      "Fatima",    "Dmitri",  "Olga",      "Liam",        "Aoife",     "Sean",      "Siobhan",
    "Terrence",  "Latoya",    "Marcus",  "Keisha",    "Darnell",     "Tamika",    "Andre",     "Ebony",
    "Chad",      "Tiffany",   "Travis",  "Crystal",   "Shane",       "Erin",      "Derek",     "Holly",
    "Al",        "Jo",        "Ed",      "Bo",
};

// Each letter from A to Z starts at least one surname; I, Q, U, X and Z do so only through the
// entries from Quarles on, so dropping those leaves gaps in anything grouped by initial. O'Brien,
// O'Neil and D'Angelo carry an apostrophe, which a quoted SQL literal must double (O''Brien).
// McDonald and McCoy have an inner capital that capitalizing just the first letter would lose.
// Kennedy is the word kKeyword filters by: it must stay, and no other entry in these tables may
// contain it, or the keyword figures count other records too.
constexpr std::string_view kLast[] = {
    "Smith",      "Johnson",   "Williams",   "Brown",     "Jones",      "Garcia",    "Miller",
    "Davis",      "Rodriguez", "Martinez",   "Hernandez", "Lopez",      "Gonzalez",  "Wilson",
    "Anderson",   "Thomas",    "Taylor",     "Moore",     "Jackson",    "Martin",    "Lee",
    "Perez",      "Thompson",  "White",      "Harris",    "Sanchez",    "Clark",     "Ramirez",
    "Lewis",      "Robinson",  "Walker",     "Young",     "Allen",      "King",      "Wright",
    "Scott",      "Torres",    "Nguyen",     "Hill",      "Flores",     "Green",     "Adams",
    "Nelson",     "Baker",     "Hall",       "Rivera",    "Campbell",   "Mitchell",  "Carter",
    "Roberts",    "Gomez",     "Phillips",   "Evans",     "Turner",     "Diaz",      "Parker",
    "Cruz",       "Edwards",   "Collins",    "Reyes",     "Stewart",    "Morris",    "Morales",
    "Murphy",     "Cook",      "Rogers",     "Gutierrez", "Ortiz",      "Morgan",    "Cooper",
    "Peterson",   "Bailey",    "Reed",       "Kelly",     "Howard",     "Ramos",     "Kim",
    "Cox",        "Ward",      "Richardson", "Watson",    "Brooks",     "Chavez",    "Wood",
    "James",      "Bennett",   "Gray",       "Mendoza",   "Ruiz",       "Hughes",    "Price",
    "Alvarez",    "Castillo",  "Sanders",    "Patel",     "Myers",      "Long",      "Ross",
    "Foster",     "Jimenez",   "Powell",     "Jenkins",   "Perry",      "Russell",   "Sullivan",
    "Bell",       "Coleman",   "Butler",     "Henderson", "Barnes",     "Gonzales",  "Fisher",
    "Vasquez",    "Simmons",   "Romero",     "Jordan",    "Patterson",  "Alexander", "Hamilton",
    "Graham",     "Reynolds",  "Griffin",    "Wallace",   "Moreno",     "West",      "Cole",
    "Hayes",      "Bryant",    "Herrera",    "Gibson",    "Ellis",      "Tran",      "Medina",
    "Aguilar",    "Stevens",   "Murray",     "Ford",      "Castro",     "Marshall",  "Owens",
    "Harrison",   "Fernandez", "McDonald",   "Woods",     "Washington", "Kennedy",   "Wells",
    "Vargas",     "Henry",     "Chen",       "Freeman",   "Webb",       "Tucker",    "Guzman",
    "Burns",      "Crawford",  "Olson",      "Simpson",   "Porter",     "Hunter",    "Gordon",
    "Mendez",     "Silva",     "Shaw",       "Snyder",    "Mason",      "Dixon",     "Muñoz",
    "Hunt",       "Hicks",     "Holmes",     "Palmer",    "Wagner",     "Black",     "Robertson",
    "Boyd",       "Rose",      "Stone",      "Salazar",   "Fox",        "Warren",    "Mills",
    "Meyer",      "Rice",      "Schmidt",    "Garza",     "Daniels",    "Ferguson",  "Nichols",
    "Stephens",   "Soto",      "Weaver",     "Ryan",      "Gardner",    "Payne",     "Grant",
    "Dunn",       "Kelley",    "Spencer",    "Hawkins",   "Arnold",     "Pierce",    "Vazquez",
    "Hansen",     "Peters",    "Santos",     "Hart",      "Bradley",    "Knight",    "Elliott",
    "Cunningham", "Duncan",    "Armstrong",  "Hudson",    "Carroll",    "Lane",      "Riley",
    "Andrews",    "Alvarado",  "Ray",        "Delgado",   "Berry",      "Perkins",   "Hoffman",
    "Johnston",   "Matthews",  "Peña",       "Richards",  "Willis",     "Carpenter", "Lawrence",
    "Sandoval",   "Guerrero",  "George",     "Chapman",   "Rios",       "Estrada",   "Ortega",
    "Watkins",    "Greene",    "Núñez",      "Wheeler",   "Valdez",     "Harper",    "Burke",
    "Larson",     "Santiago",  "Maldonado",  "Morrison",  "Franklin",   "Carlson",   "Austin",
    "Domínguez",  "Carr",      "Lawson",     "Jacobs",    "O'Brien",    "Lynch",     "Singh",
    "Vega",       "Bishop",    "Montgomery", "Oliver",    "Jensen",     "Harvey",    "Williamson",
    "Gilbert",    "Dean",      "Sims",       "Espinoza",  "Howell",     "Li",        "Wong",
    "Reid",       "Hanson",    "Le",         "McCoy",     "Garrett",    "Burton",    "Fuller",
    "Wang",       "Weber",     "Welch",      "Rojas",     "Lucas",      "Márquez",   "Fields",
    "Park",       "Yang",      "Little",     "Banks",     "Padilla",    "Day",       "Walsh",
    "Bowman",     "Schultz",   "Luna",       "Fowler",    "Mejía",      "Davidson",  "Acosta",
    "Brewer",     "May",       "Holland",    "O'Neil",    "D'Angelo",   "Quarles",   "Quintero",
    "Quinn",      "Zamora",    "Zimmerman",  "Ximenes",   "Ybarra",     "Underwood", "Upton",
    "Vance",      "Ibarra",    "Ingram",     "Isaacs",    "Xiong",
};

// City and state share an entry so that one pick yields a matching pair, not Seattle with TX. The
// city alone is no key: Springfield is listed for both IL and MA. An even draw weighs a state by
// its number of entries, so CA with 6 of 96 comes up about 6 times in 100 and AK with 1 of 96
// about once.
constexpr CityState kCities[] = {
    {"New York", "NY"},
    {"Buffalo", "NY"},
    {"Albany", "NY"},
    {"Rochester", "NY"},
    {"Los Angeles", "CA"},
    {"San Diego", "CA"},
    {"San José", "CA"},
    {"Fresno", "CA"},
    {"Sacramento", "CA"},
    {"Oakland", "CA"},
    {"Chicago", "IL"},
    {"Springfield", "IL"},
    {"Peoria", "IL"},
    {"Houston", "TX"},
    {"Dallas", "TX"},
    {"Austin", "TX"},
    {"San Antonio", "TX"},
    {"El Paso", "TX"},
    {"Lubbock", "TX"},
    {"Phoenix", "AZ"},
    {"Tucson", "AZ"},
    {"Mesa", "AZ"},
    {"Philadelphia", "PA"},
    {"Pittsburgh", "PA"},
    {"Allentown", "PA"},
    {"Jacksonville", "FL"},
    {"Miami", "FL"},
    {"Tampa", "FL"},
    {"Orlando", "FL"},
    {"Tallahassee", "FL"},
    {"Columbus", "OH"},
    {"Cleveland", "OH"},
    {"Cincinnati", "OH"},
    {"Toledo", "OH"},
    {"Dayton", "OH"},
    {"Charlotte", "NC"},
    {"Raleigh", "NC"},
    {"Durham", "NC"},
    {"Asheville", "NC"},
    {"Indianapolis", "IN"},
    {"Fort Wayne", "IN"},
    {"Seattle", "WA"},
    {"Spokane", "WA"},
    {"Tacoma", "WA"},
    {"Denver", "CO"},
    {"Boulder", "CO"},
    {"Colorado Springs", "CO"},
    {"Boston", "MA"},
    {"Worcester", "MA"},
    {"Springfield", "MA"},
    {"Nashville", "TN"},
    {"Memphis", "TN"},
    {"Knoxville", "TN"},
    {"Detroit", "MI"},
    {"Grand Rapids", "MI"},
    {"Lansing", "MI"},
    {"Portland", "OR"},
    {"Eugene", "OR"},
    {"Salem", "OR"},
    {"Las Vegas", "NV"},
    {"Reno", "NV"},
    {"Louisville", "KY"},
    {"Lexington", "KY"},
    {"Baltimore", "MD"},
    {"Annapolis", "MD"},
    {"Milwaukee", "WI"},
    {"Madison", "WI"},
    {"Albuquerque", "NM"},
    {"Santa Fe", "NM"},
    {"Kansas City", "MO"},
    {"St. Louis", "MO"},
    {"Omaha", "NE"},
    {"Lincoln", "NE"},
    {"Atlanta", "GA"},
    {"Savannah", "GA"},
    {"Minneapolis", "MN"},
    {"St. Paul", "MN"},
    {"Duluth", "MN"},
    {"New Orleans", "LA"},
    {"Baton Rouge", "LA"},
    {"Birmingham", "AL"},
    {"Montgomery", "AL"},
    {"Richmond", "VA"},
    {"Norfolk", "VA"},
    {"Salt Lake City", "UT"},
    {"Provo", "UT"},
    {"Boise", "ID"},
    {"Des Moines", "IA"},
    {"Wichita", "KS"},
    {"Tulsa", "OK"},
    {"Little Rock", "AR"},
    {"Jackson", "MS"},
    {"Hartford", "CT"},
    {"Providence", "RI"},
    {"Burlington", "VT"},
    {"Anchorage", "AK"},
};

// These are names without a type, so a full street name needs a second word from kStreetTypes: 48
// names and 10 types make 480 pairs. Some words also stand in other tables. Madison is a first
// name and a city too, and Jackson a surname and a city, so a search for such a word can match
// records through different fields.
constexpr std::string_view kStreets[] = {
    "Main",     "Oak",      "Pine",    "Maple",     "Cedar",   "Elm",    "Washington", "Lake",
    "Hill",     "Park",     "Sunset",  "Lincoln",   "Jackson", "Church", "River",      "Highland",
    "Franklin", "Madison",  "Walnut",  "Spring",    "Ridge",   "Center", "Chestnut",   "Willow",
    "Mill",     "Meadow",   "Forest",  "Jefferson", "Adams",   "Broad",  "Market",     "Prospect",
    "Union",    "Water",    "Front",   "High",      "School",  "Valley", "Birch",      "Dogwood",
    "Magnolia", "Sycamore", "Hickory", "Laurel",    "Poplar",  "Cherry", "Orchard",    "Grove",
};

// The abbreviations have no period, unlike Inc. or Co. in kCompanySuffixes, so code that compares
// or splits these words cannot count on one style.
constexpr std::string_view kStreetTypes[] = {
    "St", "Ave", "Rd", "Blvd", "Ln", "Dr", "Ct", "Way", "Pl", "Pkwy",
};

// The short forms come first and the full words follow in the same order, so entries i and i + 4
// name the same direction: 1 is S and 5 is South. An even draw gives either spelling equally
// often.
constexpr std::string_view kCompass[] = {"N", "S", "E", "W", "North", "South", "East", "West"};

// Some entries are two words, such as Blue Ridge, so a finished company name cannot be split back
// into its parts at the spaces. These 40 entries with 32 industries and 8 suffixes make at most 40
// x 32 x 8 = 10,240 three-part names, so 100,000 names built that way must repeat some.
constexpr std::string_view kCompanyWords[] = {
    "Blue Ridge", "Summit",  "Pinnacle", "Liberty",   "Eagle",   "Heritage",    "Golden Gate", "Acme",
    "Keystone",   "Pioneer", "Frontier", "Northstar", "Redwood", "Silver Lake", "Cornerstone", "Evergreen",
    "Lakeside",   "Harbor",  "Prairie",  "Riverside", "Apex",    "Crescent",    "Beacon",      "Granite",
    "Sterling",   "Atlas",   "Horizon",  "Meridian",  "Patriot", "Oakwood",     "Bayview",     "Highland",
    "Capital",    "Premier", "Allied",   "United",    "Coastal", "Mountain",    "Valley",      "Union",
};

// Heating & Air holds an ampersand, which has to be escaped wherever the text is placed in HTML or
// XML.
constexpr std::string_view kIndustries[] = {
    "Plumbing",      "Realty",      "Insurance",   "Consulting",  "Dental",   "Law Group",  "Accounting",
    "Construction",  "Landscaping", "Auto Repair", "Roofing",     "Electric", "Bakery",     "Printing",
    "Travel",        "Financial",   "Imports",     "Florist",     "Pharmacy", "Veterinary", "Catering",
    "Heating & Air", "Flooring",    "Hardware",    "Marketing",   "Design",   "Properties", "Chiropractic",
    "Software",      "Logistics",   "Photography", "Tax Service",
};

// No entry starts with a space, not even & Sons, so whoever joins the parts must supply it to get
// Summit Plumbing & Sons.
constexpr std::string_view kCompanySuffixes[] = {
    "Inc.", "LLC", "Co.", "Corp.", "Group", "& Sons", "Associates", "Ltd.",
};

// One title can contain another: a substring search for president matches both President and Vice
// President, while a whole-field comparison finds just the first.
constexpr std::string_view kTitles[] = {
    "Owner",
    "President",
    "Vice President",
    "Accountant",
    "Attorney",
    "Sales Manager",
    "Office Manager",
    "Realtor",
    "Engineer",
    "Dentist",
    "Teacher",
    "Nurse",
    "Consultant",
    "Director of Marketing",
    "Contractor",
    "Retired",
    "Student",
    "Physician",
    "Pastor",
    "Insurance Agent",
    "Bookkeeper",
    "CFO",
    "CEO",
    "Partner",
    "Paralegal",
    "Pharmacist",
    "Architect",
    "Electrician",
    "Plumber",
    "Chef",
    "Loan Officer",
    "Broker",
    "Store Manager",
    "Professor",
    "Veterinarian",
    "Programmer",
    "Secretary",
    "Receptionist",
    "Photographer",
    "Chiropractor",
};

// No phrase holds a comma, a semicolon or a line break, so several can be joined with one of these
// and split again. Realtor, nurse and retired also occur in kTitles with a capital; SQLite's
// built-in LIKE ignores case for ASCII letters, so a search for realtor can match through the
// title or the notes. VIP, the shortest phrase, is just long enough for one trigram.
constexpr std::string_view kNotePhrases[] = {
    "met at chamber mixer",
    "call back in spring",
    "prefers email",
    "referred two clients",
    "birthday in May",
    "send Christmas card",
    "kids: 2",
    "new address",
    "follow up",
    "VIP",
    "slow payer",
    "likes fishing",
    "moved from Ohio",
    "send newsletter",
    "golf partner",
    "church friend",
    "old neighbor",
    "wife is a nurse",
    "retired in 2019",
    "met at trade show",
    "wants a quote",
    "do not call after 8",
    "spanish speaking",
    "allergic to cats",
    "needs invoice copy",
    "paid in cash",
    "lunch on Fridays",
    "coffee meeting",
    "son plays soccer",
    "season tickets",
    "lives near lake",
    "vacation in July",
    "husband is a realtor",
    "prefers phone",
    "bad address",
    "returned mail",
    "loves gardening",
    "twins",
    "volunteer",
    "college roommate",
};

// The entries leave out the @, so an address is a local part, an @ and one of these. All are
// lower-case ASCII, so an accent or apostrophe in an address can come only from the part before
// the @.
constexpr std::string_view kMailDomains[] = {
    "gmail.com",   "yahoo.com", "aol.com", "hotmail.com", "outlook.com",
    "comcast.net", "att.net",   "msn.com", "icloud.com",  "verizon.net",
};

} // namespace

// The span takes its length from the array's type, so adding an entry to kFirst changes size()
// with no other edit.
std::span<const std::string_view> firstNames() {
    return kFirst;
}
// With 260 first names and 320 surnames there are at most 83,200 full names, so 100,000 people
// named from the two lists must include namesakes.
std::span<const std::string_view> lastNames() {
    return kLast;
}
// Read both fields from the same element; taking the city from one pick and the state from another
// breaks the pairing.
std::span<const CityState> cities() {
    return kCities;
}
std::span<const std::string_view> streetNames() {
    return kStreets;
}
std::span<const std::string_view> streetTypes() {
    return kStreetTypes;
}
// Returns both spellings in one list; a caller that wants just the short forms can take first(4).
std::span<const std::string_view> compassPoints() {
    return kCompass;
}
std::span<const std::string_view> companyWords() {
    return kCompanyWords;
}
std::span<const std::string_view> industries() {
    return kIndustries;
}
std::span<const std::string_view> companySuffixes() {
    return kCompanySuffixes;
}
std::span<const std::string_view> titles() {
    return kTitles;
}
std::span<const std::string_view> notePhrases() {
    return kNotePhrases;
}
// Like the other lists, this one is not empty, so an index taken modulo size() does not divide by
// zero.
std::span<const std::string_view> mailDomains() {
    return kMailDomains;
}

} // namespace tolva::bench::names
