-- The news tables of the tests and an account that may only read them.
CREATE DATABASE `melvard-news`;
CREATE TABLE `melvard-news`.versionsinfo (version INT NULL, eintrag TEXT NULL);
INSERT INTO `melvard-news`.versionsinfo VALUES
    (-198, NULL),
    (198, 'Neue Notenköpfe für Schlagzeug'),
    (198, '<b>fett</b> & <i>kursiv</i>'),
    (198, ''),
    (198, NULL),
    (197, 'Druck schneller'),
    (196, 'Fehler behoben'),
    (NULL, 'ohne Version');
-- 195 has no rows: its page shows only its heading.

CREATE DATABASE `melvard-news-short`;
CREATE TABLE `melvard-news-short`.versionsinfo (version INT NULL, eintrag TEXT NULL);
INSERT INTO `melvard-news-short`.versionsinfo VALUES (-2, NULL), (2, 'Zwei'), (1, 'Eins');

CREATE DATABASE `melvard-news-empty`;
CREATE TABLE `melvard-news-empty`.versionsinfo (version INT NULL, eintrag TEXT NULL);

CREATE DATABASE `melvard-news-min`;
CREATE TABLE `melvard-news-min`.versionsinfo (version INT NULL, eintrag TEXT NULL);
INSERT INTO `melvard-news-min`.versionsinfo VALUES (-2147483648, NULL), (2147483647, 'Letzte');

CREATE USER 'leser'@'localhost' IDENTIFIED BY 'lesen';
GRANT SELECT ON `melvard-news`.* TO 'leser'@'localhost';
GRANT SELECT ON `melvard-news-short`.* TO 'leser'@'localhost';
GRANT SELECT ON `melvard-news-empty`.* TO 'leser'@'localhost';
GRANT SELECT ON `melvard-news-min`.* TO 'leser'@'localhost';
FLUSH PRIVILEGES;
