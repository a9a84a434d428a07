// The built-in lessons in French. Placeholders in braces take the farm's
// figures; content.ar.ts holds the same lessons, slide for slide.
import type { BuiltInSlide, LessonContent, LessonSource } from './lessonTypes';

// Lines that several slides say alike.
const withdrawal =
  'respectez le délai d’attente de la notice, ou celui du vétérinaire s’il est plus long, avant d’abattre l’animal (même le mouton de l’Aïd à la maison), de le vendre, de boire ou de vendre son lait';
const urinaryStones =
  'Un mâle qui force sans rien uriner, ou seulement des gouttes : ce n’est pas une constipation mais des calculs urinaires, une urgence ; appelez le vétérinaire.';
const beforeGrain = 'Avant le grain : déparasitage et vaccin contre l’entérotoxémie, comme le dit le vétérinaire.';
// An animal dead all at once, in three points: what not to do, why, and what to do meanwhile.
const deadAnimal = [
  'Un animal mort d’un coup, ou abattu malade : ne l’ouvrez pas, ne le dépouillez pas, n’en mangez et n’en vendez rien ; appelez le vétérinaire.',
  'Certaines maladies qui tuent d’un coup passent à l’homme, et la viande peut garder le médicament.',
  'En l’attendant, tenez chiens et oiseaux loin du corps et ne le traînez pas vers un oued ou une décharge ; ensuite enterrez-le profond ou brûlez-le, comme le dit le vétérinaire.',
];
const rabies = [
  'Un animal mordu par un chien, qui bave, change de comportement ou n’avale plus : pensez à la rage, qui passe à l’homme ; jamais la main dans sa bouche, appelez le vétérinaire.',
  'Mordu, ou léché sur une plaie : lavez à l’eau et au savon et voyez un médecin le jour même. Faites vacciner les chiens de la ferme.',
];

const important: BuiltInSlide = {
  art: 'note',
  title: 'Important',
  body: [
    'Ces leçons donnent des repères généraux, pas une ordonnance.',
    `Médicaments, vaccins et doses : toujours comme le dit votre vétérinaire ; ${withdrawal}.`,
    'Les âges et les poids varient selon la race, l’alimentation et la saison.',
  ],
};

const FAO: LessonSource = { label: 'FAO — Organisation des Nations unies pour l’alimentation et l’agriculture', url: 'https://www.fao.org' };
const ONSSA: LessonSource = { label: 'ONSSA — Office national de sécurité sanitaire des produits alimentaires', url: 'https://www.onssa.gov.ma' };
const ANOC: LessonSource = { label: 'ANOC — Association nationale ovine et caprine', url: 'https://www.anoc.ma' };
const INRA: LessonSource = { label: 'INRA Maroc — Institut national de la recherche agronomique', url: 'https://www.inra.org.ma' };
const IAV: LessonSource = { label: 'IAV Hassan II — Institut agronomique et vétérinaire', url: 'https://www.iav.ac.ma' };
const MAPM: LessonSource = { label: 'Ministère de l’Agriculture (Maroc)', url: 'https://www.agriculture.gov.ma' };
const WOAH: LessonSource = { label: 'OMSA — Organisation mondiale de la santé animale', url: 'https://www.woah.org' };
const ICARDA: LessonSource = { label: 'ICARDA — Centre international de recherche agricole dans les zones arides', url: 'https://www.icarda.org' };
const IDELE: LessonSource = { label: 'Idele — Institut de l’Élevage (France)', url: 'https://idele.fr' };
const MERCK: LessonSource = { label: 'Manuel vétérinaire Merck (Merck Veterinary Manual)', url: 'https://www.merckvetmanual.com' };
const ASI: LessonSource = { label: 'Sheep Production Handbook — American Sheep Industry Association', url: 'https://www.sheepusa.org' };

export const fr: LessonContent = {
  male: {
    title: 'Du petit agneau au حولي ou au bélier',
    subtitle: 'Les étapes du mâle, de la naissance à la vente ou à la lutte',
    sources: [ANOC, INRA, FAO, IDELE],
    slides: [
      {
        art: 'newborn',
        title: 'Naissance : les premières heures',
        body: [
          'L’agneau doit téter le colostrum dans les premières heures : c’est sa protection.',
          'Vérifiez qu’il respire bien, qu’il se lève et qu’il tète.',
          '• Nombril : désinfectez-le',
          '• Notez la date, la mère et le poids',
          'Gardez la mère et l’agneau au calme, à l’abri des courants d’air.',
        ],
        tip: 'Un agneau qui n’a pas tété dans les premières heures : réchauffez-le d’abord s’il est froid, puis aidez-le à téter ou donnez-lui au biberon le colostrum de sa mère, ou celui d’une brebis saine de votre élevage gardé au congélateur, dégelé doucement dans l’eau tiède, jamais au micro-ondes, ni bouilli ni chauffé fort. S’il ne peut ni téter ni avaler, ne forcez pas le biberon (le lait irait dans ses poumons) : appelez le vétérinaire ou le technicien.',
      },
      {
        art: 'lamb21',
        stage: 'Jour {alert}',
        title: 'Alerte {alert} jours',
        body: [
          'À {alert} jours, le programme vous rappelle chaque agneau.',
          'Pesez-le et comparez-le aux agneaux du même âge : un agneau en retard se voit tôt.',
          'Faites les soins prévus avec votre vétérinaire (vaccins, parasites).',
          'L’agneau reste avec sa mère : la séparation de la mère, que le programme suit aussi, se fait au sevrage, vers 2 à 4 mois.',
          '• Regardez la laine et les yeux, et cherchez une diarrhée',
        ],
      },
      {
        art: 'weaning',
        title: 'Le sevrage',
        body: [
          'Le sevrage se fait le plus souvent entre 2 et 4 mois, selon la croissance.',
          'Habituez l’agneau à l’aliment et au foin avant de le séparer de sa mère.',
          'Faites-le sans autre stress le même jour (transport, changement de lot).',
          '• Eau propre et aliment toujours disponibles',
        ],
      },
      {
        art: 'split',
        title: 'Séparer mâles et femelles',
        body: [
          'Les jeunes mâles peuvent saillir tôt : séparez-les de toutes les femelles, agnelles et brebis, au plus tard au sevrage.',
          'Une agnelle saillie trop jeune grandit mal et met bas difficilement.',
          'Faites des lots de même âge et de même taille.',
        ],
        tip: 'Un mâle oublié avec les agnelles peut ruiner une année de sélection.',
      },
      {
        art: 'choice',
        title: 'Le choix : حولي ou bélier ?',
        body: [
          'La plupart des mâles vont à l’engraissement et à la vente.',
          'Gardez pour la reproduction seulement les meilleurs :',
          '• Bonne croissance, bien conformé, aplombs solides',
          '• Mère féconde et bonne laitière',
          '• Type de la race et bonne santé',
          '• Deux testicules égaux, bien descendus ; mâchoire droite',
        ],
      },
      {
        art: 'hawli',
        title: 'Le حولي : engraissement et vente',
        body: [
          beforeGrain,
          'Puis passez à la ration d’engraissement peu à peu, sur deux à trois semaines.',
          urinaryStones,
          'Pesez régulièrement, et vendez quand le gain ralentit ou quand le marché est bon (l’Aïd).',
          '• Eau propre à volonté, fibres et minéraux adaptés chaque jour',
        ],
      },
      {
        art: 'ram',
        stage: 'Dès {adult} mois',
        title: 'Le bélier : la lutte',
        body: [
          'Un jeune bélier commence la lutte vers {adult} mois, s’il a bien grandi.',
          'Pour {goal} brebis : environ {rams} béliers.',
          'Un jeune bélier reçoit moins de brebis qu’un bélier adulte.',
          'Préparez-le un à deux mois avant : bon état, pieds sains, testicules fermes.',
          '• Changez de bélier pour éviter la consanguinité',
        ],
      },
      important,
    ],
  },
  female: {
    title: 'De l’agnelle à la brebis',
    subtitle: 'Croissance, lutte, gestation et mise bas',
    sources: [ANOC, INRA, IDELE, ASI],
    slides: [
      {
        art: 'select',
        title: 'Choisir les agnelles',
        body: [
          'Pour arriver à {goal} brebis, gardez vos meilleures agnelles.',
          'Choisissez-les nées de mères fécondes et bonnes laitières.',
          '• Bonne croissance et bon état',
          '• Mamelle saine à deux trayons',
          '• Aplombs et dents corrects',
        ],
      },
      {
        art: 'heat',
        title: 'Puberté et chaleurs',
        body: [
          'Une agnelle peut aller à la lutte quand elle pèse environ les deux tiers de son poids adulte.',
          'Une brebis non fécondée revient en chaleur environ deux semaines et demie plus tard.',
          'La saison, la race et l’alimentation changent l’âge des premières chaleurs.',
        ],
      },
      {
        art: 'ram',
        title: 'Préparer la lutte (flushing)',
        body: [
          'Quelques semaines avant la lutte, améliorez un peu la ration des brebis maigres.',
          'Une brebis en bon état donne plus d’agneaux.',
          'Vérifiez les béliers et les pieds de tout le troupeau avant la lutte.',
          '• Adaptez la ration avec votre technicien',
        ],
      },
      {
        art: 'pregnant',
        stage: '{gest} jours',
        title: 'La gestation',
        body: [
          'La gestation dure environ {gest} jours, soit près de cinq mois.',
          'Les deux derniers mois, l’agneau grandit vite : la brebis a plus de besoins.',
          'Évitez les chocs, les bousculades et les longs trajets.',
          'Une brebis en fin de gestation qui s’isole, ne mange plus ou semble aveugle : le vétérinaire, vite (toxémie de gestation).',
          '• Notez la date de lutte pour prévoir la mise bas',
        ],
        tip: 'Corrigez l’état d’une brebis trop maigre ou trop grasse avant les deux derniers mois ; en fin de gestation, ne réduisez jamais sa ration, même si elle est grasse.',
      },
      {
        art: 'birth',
        title: 'Signes et mise bas',
        body: [
          'Signes : la brebis s’isole, gratte le sol, la mamelle se remplit.',
          'La plupart des mises bas se passent seules : observez sans déranger.',
          'Appelez le vétérinaire si rien n’avance environ une heure après la poche des eaux, ou si l’agneau se présente mal.',
          'La brucellose (fièvre de Malte), présente chez nous, passe à l’homme à la mise bas : mettez des gants, lavez-vous les mains, gardez le matériel propre.',
          '• Une femme enceinte n’aide pas à une mise bas',
        ],
      },
      {
        art: 'aftercare',
        title: 'Après la mise bas',
        body: [
          'Vérifiez que la brebis a délivré et qu’elle accepte ses agneaux.',
          'Placenta pas sorti dans la journée : appelez le vétérinaire ; ne tirez jamais dessus.',
          'Le placenta : ramassez-le avec des gants, enterrez-le profond ou brûlez-le, jamais aux chiens ni aux chats.',
          'Contrôlez la mamelle : chaude, dure ou douloureuse, ce peut être une mammite ; appelez vite le vétérinaire, certaines tuent.',
          'Donnez à la brebis de l’eau propre et une bonne ration.',
        ],
      },
      {
        art: 'cycle',
        title: 'Le cycle recommence',
        body: [
          'Après le sevrage, laissez la brebis reprendre de l’état avant la lutte suivante.',
          'Notez chaque mise bas : le programme classe vos brebis.',
          'Réformez celles qui restent vides deux fois, ou qui perdent leurs agneaux plusieurs fois.',
        ],
      },
      important,
    ],
  },
  feed: {
    title: 'Alimentation par stade',
    subtitle: 'Quoi donner et quand : de la lutte à l’engraissement',
    sources: [INRA, FAO, ICARDA, IDELE],
    slides: [
      {
        art: 'feed',
        title: 'Les aliments disponibles au Maroc',
        body: [
          'Fourrages : paille, foin, vesce-avoine, luzerne, chaumes et parcours.',
          'Concentrés : orge, maïs, son, pulpe de betterave, aliment composé.',
          'Les fourrages sont la base ; le concentré complète selon le stade.',
          'Luzerne verte : jamais à des animaux affamés ni mouillée de rosée ; un ventre qui gonfle à gauche (météorisation) est une urgence : appelez le vétérinaire.',
          '• Achetez des aliments propres, sans moisissure',
        ],
      },
      {
        art: 'water',
        title: 'L’eau',
        body: [
          'Eau propre et fraîche à volonté, chaque jour.',
          'Une brebis boit davantage en été, en lactation et avec une ration sèche.',
          'Nettoyez les abreuvoirs souvent.',
        ],
      },
      {
        art: 'ram',
        title: 'Avant et pendant la lutte',
        body: [
          'Brebis maigres : un petit complément quelques semaines avant la lutte.',
          'Béliers : bon état, sans être gras.',
          'Ne changez pas brusquement la ration pendant la lutte.',
        ],
      },
      {
        art: 'pregnant',
        title: 'La gestation',
        body: [
          'Début de gestation : la ration d’entretien suffit souvent.',
          'Les deux derniers mois : augmentez la ration peu à peu, avec un meilleur fourrage (luzerne, bon foin) et un peu d’orge ou d’aliment composé.',
          '• Les quantités dépendent du poids et du fourrage : adaptez avec votre technicien',
        ],
      },
      {
        art: 'aftercare',
        title: 'La brebis allaitante',
        body: [
          'C’est le stade où la brebis a le plus de besoins, surtout avec des jumeaux.',
          'Bon fourrage, complément, eau à volonté et minéraux.',
          'Une brebis qui maigrit vite manque souvent d’aliment ; si elle mange bien, cherchez une maladie (mamelle, vers, dents).',
        ],
      },
      {
        art: 'weaning',
        title: 'Les agneaux dès le 1er mois',
        body: [
          'Dès les premières semaines, offrez un aliment et du bon foin dans un coin réservé aux agneaux.',
          'L’agneau qui mange tôt se sèvre mieux.',
          'Eau propre à sa hauteur.',
        ],
      },
      {
        art: 'hawli',
        title: 'L’engraissement du حولي',
        body: [
          beforeGrain,
          'Puis passez au concentré peu à peu, sur deux à trois semaines, en plusieurs repas par jour.',
          'Gardez toujours du fourrage (paille ou foin), de l’eau propre et des minéraux adaptés.',
          urinaryStones,
          '• Les quantités dépendent du poids et de l’aliment : fixez-les avec votre technicien',
        ],
        tip: 'Un changement brusque vers beaucoup de grain peut tuer un agneau : allez doucement.',
      },
      important,
    ],
  },
  health: {
    title: 'Santé et prévention',
    subtitle: 'Prévenir coûte moins cher que soigner',
    sources: [ONSSA, WOAH, MERCK],
    slides: [
      {
        art: 'health',
        title: 'La prévention d’abord',
        body: [
          'Bonne alimentation, eau propre et bergerie saine : la moitié de la santé.',
          'Observez le troupeau chaque jour : appétit, démarche, respiration.',
          'Notez chaque traitement dans le programme.',
        ],
      },
      {
        art: 'calendar',
        title: 'La vaccination nationale',
        body: [
          'Les services vétérinaires de l’État organisent des campagnes de vaccination.',
          'Présentez tous vos animaux et gardez la preuve de vaccination.',
          'Signalez tout animal malade ou mort de façon suspecte.',
        ],
      },
      {
        art: 'lamb21',
        title: 'Les vaccins de l’élevage',
        body: [
          'Certains vaccins se font dans l’élevage, par exemple contre l’entérotoxémie.',
          'Le calendrier et les produits : avec votre vétérinaire.',
          'Vacciner les brebis avant la mise bas protège aussi les agneaux par le colostrum.',
        ],
      },
      {
        art: 'health',
        title: 'Vers et parasites',
        body: [
          'Les vers font maigrir et peuvent tuer, surtout les jeunes.',
          'Traitez quand il le faut, pas par habitude : demandez au vétérinaire.',
          '• Changer de pâturage aide à casser le cycle',
        ],
      },
      {
        art: 'house',
        title: 'Nouveaux animaux et visiteurs',
        body: [
          'Un animal acheté reste à part quelques semaines avant d’entrer dans le troupeau.',
          'Observez-le et faites les soins conseillés par le vétérinaire.',
          'Limitez les visiteurs et les véhicules près des animaux.',
        ],
      },
      {
        art: 'note',
        title: 'Quand appeler le vétérinaire',
        body: [
          'Animal qui ne mange plus, fièvre, respiration difficile.',
          'Plusieurs malades ou morts en peu de temps.',
          'Avortements, mise bas difficile, boiterie qui dure.',
          ...rabies,
        ],
        tip: 'Appelez tôt : un traitement tardif coûte plus cher et marche moins bien.',
      },
      {
        art: 'health',
        title: 'Un animal mort d’un coup',
        body: deadAnimal,
      },
      important,
    ],
  },
  bcs: {
    title: 'État corporel (note 1 à 5)',
    subtitle: 'Savoir à la main si une brebis est maigre ou grasse',
    sources: [IDELE, ASI],
    slides: [
      {
        art: 'bcs',
        title: 'La main, pas l’œil',
        body: [
          'La laine cache l’état : il faut toucher.',
          'Palpez le dos, derrière la dernière côte.',
          'Sentez les os de l’échine et la couverture de muscle et de gras.',
        ],
      },
      {
        art: 'bcs',
        title: 'Les notes',
        body: [
          '1 : très maigre, os saillants et pointus.',
          '2 : maigre, os faciles à sentir.',
          '3 : bon état, os sentis en appuyant.',
          '4 : gras, os difficiles à sentir.',
          '5 : très gras, os introuvables.',
        ],
      },
      {
        art: 'calendar',
        title: 'La note visée à chaque stade',
        body: [
          'À la lutte : autour de 3 à 3,5.',
          'En milieu de gestation : 2,5 à 3.',
          'À la mise bas : 3 à 3,5.',
          'Au sevrage : pas moins de 2,5.',
        ],
      },
      {
        art: 'chart',
        title: 'Comment l’utiliser',
        body: [
          'Donnez une note à chaque brebis au sevrage, deux mois avant la lutte, puis au milieu de la gestation, avant les deux derniers mois : un point se gagne en deux mois environ.',
          'Faites des lots : les maigres reçoivent plus ; les grasses un peu moins, mais seulement avant les deux derniers mois de gestation.',
          'Jamais de restriction dans les deux derniers mois de gestation, même pour une brebis grasse : la toxémie de gestation tue.',
          'Une brebis qui reste maigre malgré la ration : cherchez la cause (dents, vers, maladie).',
        ],
      },
      important,
    ],
  },
  house: {
    title: 'La bergerie',
    subtitle: 'Surface, auges, eau et ventilation',
    sources: [IDELE, FAO],
    slides: [
      {
        art: 'house',
        title: 'Combien de place',
        body: [
          'Comptez environ 2,5 m² par brebis avec ses agneaux.',
          'Pour {goal} brebis avec agneaux : environ {area} m² de bergerie.',
          'Trop serrés, les animaux se blessent et tombent malades.',
        ],
      },
      {
        art: 'feed',
        title: 'Les auges',
        body: [
          'Toutes les brebis doivent pouvoir manger en même temps.',
          'Comptez environ 40 cm d’auge par brebis, plus pour les grandes races.',
          'Des auges surélevées restent propres.',
        ],
      },
      {
        art: 'water',
        title: 'Les abreuvoirs',
        body: [
          'Assez de points d’eau pour qu’aucune brebis n’attende son tour pour boire.',
          'Placez-les loin des auges pour garder l’eau propre.',
          'Videz-les et nettoyez-les souvent ; protégez-les du gel et du soleil.',
        ],
      },
      {
        art: 'house',
        title: 'Ventilation et litière',
        body: [
          'L’air doit se renouveler sans courant d’air sur les animaux.',
          'Une forte odeur d’urine (ammoniac) qui pique les yeux signale une ventilation insuffisante.',
          'Litière sèche : ajoutez de la paille, curez régulièrement.',
        ],
      },
      {
        art: 'split',
        title: 'Organiser en lots',
        body: [
          'Séparez : brebis pleines, brebis avec agneaux, agneaux d’engraissement, béliers.',
          'Chaque lot reçoit la ration de son stade.',
          'Un box à part pour les malades, et un autre, propre, pour les mises bas : jamais d’agneaux près des malades.',
        ],
      },
      important,
    ],
  },
  breeds: {
    title: 'Les races marocaines',
    subtitle: 'Sardi, Timahdite, Beni Guil et D’man : différences et choix',
    sources: [ANOC, INRA, IAV],
    slides: [
      {
        art: 'select',
        title: 'Pourquoi la race compte',
        body: [
          'Chaque race est adaptée à une région et à un mode d’élevage.',
          'La race joue sur la croissance, la prolificité et la résistance.',
          'Choisissez des reproducteurs du type de la race, de mères connues.',
        ],
      },
      {
        art: 'hawli',
        title: 'La Sardi',
        body: [
          'Race des plaines et plateaux du centre-ouest.',
          'Grand format, tête blanche avec des taches noires autour des yeux et du museau.',
          'Très recherchée pour l’Aïd.',
        ],
      },
      {
        art: 'ram',
        title: 'Timahdite et Beni Guil',
        body: [
          'Timahdite : race du Moyen Atlas, rustique, résiste au froid.',
          'Beni Guil : race des hauts plateaux de l’Oriental, sobre, viande appréciée.',
          'Les deux valorisent bien les parcours.',
        ],
      },
      {
        art: 'dman',
        title: 'La D’man',
        body: [
          'Race des oasis du sud-est.',
          'Très prolifique : souvent deux agneaux ou plus par mise bas.',
          'Elle peut se reproduire en toute saison ; petit format.',
        ],
        tip: 'La D’man a besoin d’une bonne alimentation : sans elle, sa prolificité se perd.',
      },
      {
        art: 'chart',
        title: 'Comparaison rapide',
        body: [
          'Format : Sardi grand ; Timahdite et Beni Guil moyens ; D’man petit.',
          'Prolificité : D’man nettement devant.',
          'Rusticité : Timahdite et Beni Guil, les plus résistantes sur parcours.',
        ],
      },
      {
        art: 'heat',
        title: 'Le croisement',
        body: [
          'Croiser une brebis prolifique et un bélier d’une race de grand format peut combiner les qualités, mais les agneaux, plus gros, rendent les mises bas plus difficiles : surveillez-les.',
          'Un croisement se conduit avec un plan, pas au hasard : choisissez le bélier avec votre technicien ou l’association des éleveurs.',
          'Jamais de bélier d’une race de grand format sur des agnelles.',
          'Gardez des reproducteurs de race pure pour renouveler.',
        ],
      },
      {
        art: 'choice',
        title: 'Quelle race choisir ?',
        body: [
          'Celle qui convient à votre région, à vos aliments et à votre marché.',
          'Demandez conseil aux associations d’éleveurs.',
          'Suivez vos chiffres : le programme montre ce qui rapporte.',
        ],
      },
      important,
    ],
  },
  goal: {
    title: 'Le chemin vers {goal} brebis',
    subtitle: 'Sélection, réforme et pilotage par les chiffres',
    sources: [ANOC, FAO],
    slides: [
      {
        art: 'chart',
        title: 'Le troupeau grandit de l’intérieur',
        body: [
          'Garder ses meilleures agnelles coûte moins cher qu’acheter.',
          'Gardez un peu plus d’agnelles que vous ne perdez de brebis (réformées ou mortes) : le troupeau grandit.',
          'Croissance lente mais sûre, et un troupeau que vous connaissez.',
        ],
      },
      {
        art: 'select',
        title: 'Qui garder',
        body: [
          'Les brebis qui agnèlent régulièrement et élèvent leurs agneaux.',
          'Les filles de ces brebis.',
          '• Le classement des brebis du programme vous aide',
        ],
      },
      {
        art: 'cull',
        title: 'Qui remplacer',
        body: [
          'Brebis vides deux fois, ou qui perdent leurs agneaux plusieurs fois.',
          'Mamelle abîmée, dents usées ou cassées, boiterie qui revient.',
          'Brebis qui restent maigres malgré les soins.',
        ],
        tip: 'Réformez avant que la brebis ne perde toute sa valeur.',
      },
      {
        art: 'chart',
        title: 'Les chiffres à suivre',
        body: [
          'Agneaux nés et sevrés par brebis.',
          'Pertes d’agneaux et leurs causes.',
          'Poids au sevrage et à la vente ; dépenses et recettes.',
        ],
      },
      {
        art: 'calendar',
        title: 'L’habitude quotidienne',
        body: [
          'Chaque jour : naissances, morts, traitements, ventes.',
          'Chaque mois : pesées et comparaison avec le mois passé.',
          'Des notes à jour donnent des décisions justes.',
        ],
      },
      important,
    ],
  },
  field: {
    title: 'L’expérience des éleveurs',
    subtitle: 'Vaccins, vers, maladies, engraissement de l’Aïd et gestes pratiques',
    sources: [FAO, WOAH, ONSSA, MAPM, ANOC, INRA, IAV, ICARDA, IDELE, MERCK, ASI],
    slides: [
      {
        art: 'note',
        stage: 'Avant de commencer',
        title: 'Ce que vous allez lire',
        body: [
          'Des habitudes d’éleveurs expérimentés, que vous pouvez vérifier auprès des institutions citées à la fin (ONSSA, INRA, FAO…).',
          'Aucun nom de produit, aucune dose : cela revient à votre vétérinaire.',
          'Chaque élevage est différent : adaptez avec votre technicien.',
        ],
      },
      {
        art: 'lamb21',
        stage: '01 · Vaccins',
        title: 'Vacciner les jeunes agneaux',
        body: [
          'Vers {alert} jours, le programme vous rappelle les agneaux.',
          'C’est le moment de voir avec le vétérinaire les vaccins à faire.',
          'Un agneau vacciné doit être en bonne santé ce jour-là.',
        ],
        tip: 'Notez chaque vaccin dans le programme : date, numéro de lot du vaccin et animaux.',
      },
      {
        art: 'calendar',
        stage: '01 · Vaccins',
        title: 'Le calendrier des vaccins',
        body: [
          'Faites un calendrier de l’année avec votre vétérinaire.',
          'Ne vaccinez pas pendant un stress : un transport, la mise bas elle-même.',
          'Vaccinez les brebis avant chaque mise bas, à la date que fixe le vétérinaire : elles protègent leurs agneaux par le colostrum.',
          'Ne manquez pas les campagnes nationales.',
        ],
      },
      {
        art: 'health',
        stage: '02 · Vers',
        title: 'Reconnaître les vers',
        body: [
          'Amaigrissement, laine terne, diarrhée.',
          'L’intérieur de la paupière pâle au lieu de rouge : signe d’anémie.',
          'Gonflement sous la mâchoire.',
        ],
      },
      {
        art: 'cycle',
        stage: '02 · Vers',
        title: 'Traiter au bon moment',
        body: [
          'Traitez selon le conseil du vétérinaire, au bon moment de l’année.',
          'Un examen des crottes montre si un traitement est utile.',
          'Changez de famille de produit, pas seulement de marque, quand le vétérinaire le conseille.',
        ],
      },
      {
        art: 'water',
        stage: '02 · Vers',
        title: 'Pâturage et eau propres',
        body: [
          'Évitez les zones humides et les mares où les parasites se multiplient.',
          'Faites tourner les parcelles.',
          'Abreuvoirs propres, sans boue autour.',
        ],
      },
      {
        art: 'house',
        stage: '02 · Parasites externes',
        title: 'Gale, tiques et poux',
        body: [
          'Démangeaisons, laine arrachée, croûtes : pensez à la gale.',
          'Les tiques transmettent des maladies : inspectez les animaux.',
          'Traitez tout le lot en même temps, comme le dit le vétérinaire.',
        ],
        tip: 'Prévenez le vétérinaire : la gale est très contagieuse et peut devoir être déclarée.',
      },
      {
        art: 'water',
        stage: '02 · Parasites externes',
        title: 'Bain et pulvérisation',
        body: [
          'Bain, pulvérisation ou pédiluve : gants, enfants à l’écart, et jamais vidé près d’un puits ou d’une source.',
          `Après un bain ou une pulvérisation, ${withdrawal}.`,
        ],
      },
      {
        art: 'health',
        stage: '03 · Maladies',
        title: 'L’entérotoxémie',
        body: [
          'Mort brutale d’animaux en bon état, souvent après un changement de ration.',
          'La vaccination et les transitions douces la préviennent.',
        ],
      },
      {
        art: 'health',
        stage: '03 · Maladies',
        title: 'Un animal mort d’un coup',
        body: deadAnimal,
      },
      {
        art: 'note',
        stage: '03 · Maladies',
        title: 'La rage',
        body: rabies,
      },
      {
        art: 'house',
        stage: '03 · Maladies',
        title: 'Les maladies respiratoires',
        body: [
          'Toux, nez qui coule, respiration rapide.',
          'Souvent liées à une bergerie mal aérée ou à un coup de froid.',
          'Isolez les malades et appelez le vétérinaire.',
        ],
      },
      {
        art: 'note',
        stage: '03 · Maladies',
        title: 'Les boiteries',
        body: [
          'Une brebis qui boite mange moins et maigrit.',
          'Parez les onglons seulement s’il le faut, jamais jusqu’au sang ; désinfectez l’outil entre deux animaux.',
          'Le piétin est contagieux : séparez les animaux atteints et gardez la litière sèche.',
        ],
        tip: 'Un pédiluve aide : le produit et la durée que conseille le vétérinaire, des animaux qui n’ont pas soif (qu’ils n’en boivent jamais), puis un sol sec à la sortie ; jamais vidé près d’un puits.',
      },
      {
        art: 'newborn',
        stage: '03 · Maladies',
        title: 'La diarrhée des agneaux',
        body: [
          'Elle peut tuer vite un jeune agneau : il se déshydrate. Appelez le vétérinaire.',
          'Colostrum à temps et litière propre la préviennent.',
          'Gardez l’agneau avec sa mère dans un coin chaud et propre, laissez-le téter et donnez-lui la boisson de réhydratation que dit le vétérinaire.',
          'Lavez-vous les mains après l’avoir soigné : ces diarrhées passent aux personnes, surtout aux enfants.',
        ],
        tip: 'Un agneau qui ne tète plus ne doit pas attendre le lendemain.',
      },
      {
        art: 'hawli',
        stage: '03 · Maladies',
        title: 'L’acidose à l’engraissement',
        body: [
          'Trop de grain, trop vite : ventre gonflé, diarrhée, animal couché qui ne mange plus.',
          'Transition lente et fibres chaque jour.',
          'Si cela arrive : retirez le grain, donnez du foin et appelez vite le vétérinaire.',
        ],
      },
      {
        art: 'note',
        stage: '03 · Maladies',
        title: 'Les avortements',
        body: [
          'Un avortement, même un seul : appelez le vétérinaire ; la brucellose est à déclarer au Maroc.',
          'Avec des gants, gardez l’avorton et le placenta dans un sac fermé, dans une glacière ou un coin frais de la bergerie, jamais dans le réfrigérateur de la maison ni près des aliments, pour l’analyse du vétérinaire.',
          'Hors de portée des chiens et des chats ; après l’analyse, enterrez-les profond ou brûlez-les.',
          'Nettoyez l’endroit de l’avortement et enlevez sa litière.',
        ],
      },
      {
        art: 'note',
        stage: '03 · Maladies',
        title: 'Avortement : se protéger',
        body: [
          'La brucellose et d’autres causes d’avortement passent à l’homme : isolez la brebis, portez des gants, tenez les femmes enceintes loin des mises bas et des avortons.',
          'Ne buvez que du lait bouilli, et pas de jben ni de lben faits avec du lait cru.',
          'Une fièvre qui revient : voyez un médecin et dites-lui que vous travaillez avec des moutons.',
        ],
      },
      {
        art: 'feed',
        stage: '04 · Alimentation',
        title: 'La ration de base',
        body: [
          'Le fourrage d’abord, le concentré en complément.',
          'Mêmes heures de repas chaque jour.',
          'Aliments stockés au sec, à l’abri des rongeurs.',
        ],
      },
      {
        art: 'feed',
        stage: '04 · Alimentation',
        title: 'Compléments et minéraux',
        body: [
          'Des pierres à lécher ou un complément minéral adapté aux ovins.',
          'Jamais de minéraux ni d’aliment composé faits pour les bovins : leur cuivre peut empoisonner les moutons.',
        ],
      },
      {
        art: 'chart',
        stage: '05 · Mouton de l’Aïd',
        title: 'Préparer l’engraissement',
        body: [
          'Comptez à rebours depuis la date de l’Aïd : deux à trois semaines pour passer au grain, plus le temps que le vaccin met à protéger, plus le délai d’attente du vermifuge, qui doit être fini avant l’abattage (le vétérinaire dit combien).',
          'Choisissez des agneaux sains ; avant le grain, faites-les déparasiter et vacciner contre l’entérotoxémie, comme le dit le vétérinaire.',
          'Pesez au départ pour suivre le gain.',
        ],
      },
      {
        art: 'feed',
        stage: '05 · Mouton de l’Aïd',
        title: 'La finition',
        body: [
          'Ration riche mais toujours avec des fibres, de l’eau propre et des minéraux adaptés.',
          urinaryStones,
          'Un animal propre et calme se vend à un bon prix.',
          `Après un traitement, ${withdrawal}.`,
        ],
      },
      {
        art: 'health',
        stage: '05 · Mouton de l’Aïd',
        title: 'À l’abattage',
        body: [
          'Même celui de l’Aïd à la maison : aucun abat cru aux chiens (foie, poumons, tripes), et jamais les abats à kystes (kyste hydatique).',
          'Les abats à kystes : enterrez-les profond ou brûlez-les, jamais à la décharge.',
          'Faites vermifuger les chiens de la ferme comme le dit le vétérinaire ; l’homme attrape ces kystes par les chiens : lavez-vous les mains après les avoir touchés.',
        ],
      },
      {
        art: 'health',
        stage: '06 · Gestes',
        title: 'Examiner un animal',
        body: [
          'Regardez-le de loin d’abord : posture, respiration, appétit.',
          'Puis de près : yeux, nez, bouche, mamelle, pieds.',
          'Des croûtes sur les lèvres des agneaux : l’ecthyma ; soignez-les avec des gants, il passe aux mains.',
          'Notez ce que vous voyez pour le vétérinaire.',
        ],
        tip: 'Un thermomètre dans la pharmacie de la bergerie aide beaucoup le vétérinaire.',
      },
      {
        art: 'house',
        stage: '06 · Gestes',
        title: 'Isoler un malade',
        body: [
          'Un box à part, propre, avec eau et fourrage.',
          'Soignez les malades en dernier, après les animaux sains.',
          'Lavez-vous les mains, puis lavez le matériel.',
        ],
      },
      {
        art: 'lamb21',
        stage: 'Médicaments · Vaccins',
        title: 'Bien utiliser un vaccin',
        body: [
          'Seulement le vaccin prescrit par le vétérinaire, comme il le dit.',
          'Au réfrigérateur, jamais congelé, et au froid pendant le transport (glacière, sans que le flacon touche la glace) : un vaccin qui a chauffé est une cause fréquente de vaccination qui échoue.',
        ],
        tip: `Après le vaccin, ${withdrawal}.`,
      },
      {
        art: 'health',
        stage: 'Médicaments · Vaccins',
        title: 'Aiguilles et piqûres',
        body: [
          'Aiguilles stériles, changées souvent ; jamais une aiguille qui a servi dans le flacon, ni un flacon entamé un autre jour sans avis.',
          'Si vous vous piquez avec l’aiguille : lavez tout de suite à l’eau et au savon, et voyez un médecin le jour même avec le flacon.',
        ],
      },
      {
        art: 'cycle',
        stage: 'Médicaments · Vers',
        title: 'Bien utiliser un vermifuge',
        body: [
          'Le produit et la quantité : le vétérinaire les fixe selon le poids.',
          'Pesez ou estimez bien le poids : sous-doser rend les vers résistants.',
          `Après le traitement, ${withdrawal}.`,
        ],
        tip: 'Notez chaque traitement : date, produit et animaux traités.',
      },
      {
        art: 'health',
        stage: 'Médicaments · Soins',
        title: 'La pharmacie de la bergerie',
        body: [
          'Désinfectant, coton, gants, thermomètre, ciseaux propres.',
          'Médicaments seulement sur ordonnance, rangés au sec et hors de portée des enfants.',
          'Les aiguilles usagées dans une bouteille fermée, hors de portée des enfants.',
          'Jetez les produits périmés comme le dit le vétérinaire.',
        ],
      },
      {
        art: 'note',
        stage: 'En résumé',
        title: 'Les règles d’or',
        body: [
          'Observer chaque jour, noter chaque événement.',
          'Prévenir plutôt que soigner.',
          'Le vétérinaire décide des médicaments et des vaccins.',
          'Des chiffres à jour pour de bonnes décisions.',
        ],
      },
    ],
  },
};
